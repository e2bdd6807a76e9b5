#pragma once
// Login secrets are kept as salted, slow hashes that carry their own
// parameters, so that a hash made with older ones still verifies:
//   "$argon2id$v=19$m=KIB,t=PASSES,p=LANES$SALT$HASH" (the current form, in
//   the Argon2 reference's encoding), or the older
//   "pbkdf2-sha256$ITERATIONS$SALT$HASH" (salt and hash in hexadecimal).
#include <cstdint>
#include <string>

namespace suite {

/// The current parameters: memory in KiB, passes, lanes (OWASP's Argon2id).
struct TSecretStrength {
  uint32_t MemoryKiB = 19456;
  uint32_t Passes = 2;
  uint32_t Lanes = 1;
};

/// Hashing and verifying are safe from many threads at once; no more
/// Argon2id hashes run at once than the computer has processors (the rest
/// wait), so that logins together do not take memory they cannot use.

/// A new hash of `secret` at the current strength, with a random salt.
std::string HashSecret(const std::string& secret);
/// The same with the given salt (deterministic sample data).
std::string HashSecretWithSalt(const std::string& secret, const std::string& salt);
/// True when `secret` matches `stored`, of either form; false for a
/// malformed or empty stored hash, or one whose parameters no login should
/// spend (more than 1 GiB, 64 passes, 16 lanes or 10,000,000 iterations).
bool VerifySecret(const std::string& secret, const std::string& stored);
/// True when `stored` is not of the current form and strength: the login
/// that verified it stores a new hash.
bool NeedsNewHash(const std::string& stored);

}  // namespace suite
