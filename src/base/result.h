#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace mirelith {

// What went wrong, for callers that act on it rather than show it.
enum class ErrorKind {
    Other,         // none of the kinds below
    Io,            // the system refused or failed a file operation
    Format,        // the bytes are not a picture this program reads
    Limit,         // past a size this program handles
    ChangedOnDisk, // a file changed while the program was using it
    Cancelled,     // the pump asked to stop: the program is ending
    Usage,         // a command line this program does not take
};

// A failure a person can read: "<path>: <reason>".
struct Error {
    std::string message;
    ErrorKind kind = ErrorKind::Other;
};

// "<path>: <reason>", the form of every error about a file.
inline Error pathError(std::string_view path, std::string_view reason, ErrorKind kind) {
    std::string message;
    message.reserve(path.size() + 2 + reason.size());
    message.append(path).append(": ").append(reason);
    return Error{std::move(message), kind};
}

// The same for a failure that does not name its file yet, keeping its kind.
inline Error pathError(std::string_view path, const Error& cause) {
    return pathError(path, cause.message, cause.kind);
}

// Success, or an Error.
class [[nodiscard]] Status {
public:
    Status() = default;
    Status(Error error) : error_(std::move(error)) {}

    static Status ok() { return {}; }

    bool isOk() const { return !error_.has_value(); }
    explicit operator bool() const { return isOk(); }
    const std::string& message() const { return error_->message; }
    ErrorKind kind() const { return error_->kind; }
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
    ErrorKind kind() const { return std::get<Error>(data_).kind; }
    const Error& error() const { return std::get<Error>(data_); }
    Status status() const { return isOk() ? Status() : Status(error()); }

private:
    std::variant<T, Error> data_;
};

} // namespace mirelith
