/*
 * Keeps secret bytes in a sodium_malloc block with one owner at a time. allocate or copyOf makes
 * the block, a move hands it on, and release ends it, called by the destructor and by move
 * assignment. size_ never exceeds capacity_, and a null data_ goes with both being 0.
 */
#include "seal/secret_bytes.h"

#include "seal/sodium_start.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace mirelith::seal {

Result<SecretBytes> SecretBytes::allocate(std::size_t capacity) {
    if (Status started = startSodium(); !started) {
        return started.error();
    }
    SecretBytes secret;
    // sodium_malloc locks the pages when it can and goes on unlocked when it cannot.
    void* memory = sodium_malloc(std::max<std::size_t>(capacity, 1));
    if (memory == nullptr) {
        return Error{"no memory for a passphrase", ErrorKind::Other};
    }
    secret.data_ = static_cast<std::uint8_t*>(memory);
    secret.capacity_ = capacity;
    // sodium_malloc fills new memory with a nonzero pattern, so the promised zeros come from here.
    sodium_memzero(secret.data_, std::max<std::size_t>(capacity, 1));
    return secret;
}

Result<SecretBytes> SecretBytes::copyOf(std::string_view text) {
    Result<SecretBytes> secret = allocate(text.size());
    // Empty text may have a null data(), which memcpy must not be given; size_ is 0 already.
    if (secret && !text.empty()) {
        std::memcpy(secret->data(), text.data(), text.size());
        secret->size_ = text.size();
    }
    return secret;
}

// The source is left null and empty, so its destructor does not free the block a second time.
SecretBytes::SecretBytes(SecretBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept {
    // Without this test a self-move would free the block and lose the secret.
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

SecretBytes::~SecretBytes() {
    release();
}

void SecretBytes::resize(std::size_t size) {
    size = std::min(size, capacity_);
    // Going from 10 to 4 wipes bytes 4 to 9. Growing wipes nothing, so it takes in whatever was
    // written through data().
    if (size < size_) {
        sodium_memzero(data_ + size, size_ - size);
    }
    size_ = size;
}

std::string_view SecretBytes::view() const {
    return data_ == nullptr ? std::string_view() : std::string_view(reinterpret_cast<const char*>(data_), size_);
}

void SecretBytes::release() {
    // sodium_free wipes the bytes before it gives the pages back.
    if (data_ != nullptr) {
        sodium_free(data_);
    }
    data_ = nullptr;
    size_ = 0;
    capacity_ = 0;
}

bool sameBytes(const SecretBytes& a, const SecretBytes& b) {
    // Only the contents are compared in constant time; differing sizes return at once.
    return a.size() == b.size() && (a.empty() || sodium_memcmp(a.data(), b.data(), a.size()) == 0);
}

} // namespace mirelith::seal
