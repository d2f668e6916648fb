#pragma once

#include "base/result.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace mirelith::seal {

// Bytes a passphrase or a key is kept in: locked in memory where the system allows it, fenced
// by guard pages, and wiped when freed. Not copyable, so no stray copy outlives it.
class SecretBytes {
public:
    SecretBytes() = default;
    // capacity bytes, all zero; an error when the memory cannot be had.
    static Result<SecretBytes> allocate(std::size_t capacity);
    // A copy of text, for tests and for bytes that were never secret in the first place.
    static Result<SecretBytes> copyOf(std::string_view text);

    SecretBytes(SecretBytes&& other) noexcept;
    SecretBytes& operator=(SecretBytes&& other) noexcept;
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;
    ~SecretBytes();

    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }
    bool empty() const { return size_ == 0; }
    // Sets how many of the capacity's bytes are in use; the rest are wiped.
    void resize(std::size_t size);

    std::uint8_t* data() { return data_; }
    const std::uint8_t* data() const { return data_; }
    std::span<const std::uint8_t> bytes() const { return {data_, size_}; }
    std::string_view view() const;

private:
    void release();

    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// Whether a and b hold the same bytes, in a time that does not depend on where they differ.
bool sameBytes(const SecretBytes& a, const SecretBytes& b);

} // namespace mirelith::seal
