#pragma once
// Login secrets are kept as salted, slow hashes: "pbkdf2-sha256$iterations$salt$hash"
// (salt and hash in hexadecimal).
#include <string>

namespace suite {

/// A new hash of `secret` with a random salt.
std::string HashSecret(const std::string& secret, int iterations = 20000);
/// A hash with the given salt (deterministic sample data).
std::string HashSecretWithSalt(const std::string& secret, const std::string& salt, int iterations);
/// True when `secret` matches `stored`; false for a malformed or empty stored hash.
bool VerifySecret(const std::string& secret, const std::string& stored);

}  // namespace suite
