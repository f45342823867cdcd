// Password hashing for database passwords and logins: PBKDF2-HMAC-SHA256 with a random salt.
// The stored form is "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>"; no password is ever kept
// in the clear.
#pragma once

#include <string>
#include <string_view>

namespace engine {

std::string HashPassword(std::string_view password);
// Constant-time comparison of `password` against a stored form; false for a malformed form.
bool VerifyPassword(std::string_view password, std::string_view stored);

}  // namespace engine
