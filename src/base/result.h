#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace mirelith {

// A failure a person can read: "<path>: <reason>".
struct Error {
    std::string message;
};

// Success, or an Error.
class [[nodiscard]] Status {
public:
    Status() = default;
    Status(Error error) : error_(std::move(error)) {}

    static Status ok() { return {}; }

    bool isOk() const { return !error_.has_value(); }
    explicit operator bool() const { return isOk(); }
    const std::string& message() const { return error_->message; }
    const Error& error() const { return *error_; }

private:
    std::optional<Error> error_;
};

// A value, or an Error.
template <typename T> class [[nodiscard]] Result {
public:
    Result(T value) : data_(std::move(value)) {}
    Result(Error error) : data_(std::move(error)) {}

    bool isOk() const { return std::holds_alternative<T>(data_); }
    explicit operator bool() const { return isOk(); }

    T& value() & { return std::get<T>(data_); }
    const T& value() const& { return std::get<T>(data_); }
    T&& value() && { return std::get<T>(std::move(data_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const std::string& message() const { return std::get<Error>(data_).message; }
    const Error& error() const { return std::get<Error>(data_); }
    Status status() const { return isOk() ? Status() : Status(error()); }

private:
    std::variant<T, Error> data_;
};

} // namespace mirelith
