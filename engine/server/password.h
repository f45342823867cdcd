// Password hashing for database passwords and logins: PBKDF2-HMAC-SHA256 with a random salt.
// The stored form is "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>"; no password is ever kept
// in the clear.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

std::string HashPassword(std::string_view password);
// Constant-time comparison of `password` against a stored form; false for a malformed form.
bool VerifyPassword(std::string_view password, std::string_view stored);
// Does the work of VerifyPassword against a record of the current iteration count, for a name
// that has no record: an unknown login then costs what a wrong password does, and the time of an
// answer does not tell which logins exist.
void VerifyPasswordWithoutRecord(std::string_view password);
// How many password hashes this process has computed (tests count them instead of timing).
uint64_t PasswordHashCount();

}  // namespace engine
