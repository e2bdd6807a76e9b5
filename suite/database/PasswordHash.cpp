#include "suite/database/PasswordHash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>
#include <vector>

namespace suite {

namespace {

std::string Hex(const unsigned char* p, size_t n) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += d[p[i] >> 4];
    s += d[p[i] & 15];
  }
  return s;
}

std::string Derive(const std::string& secret, const std::string& salt, int iterations) {
  unsigned char out[32];
  if (PKCS5_PBKDF2_HMAC(secret.data(), static_cast<int>(secret.size()),
                        reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                        iterations, EVP_sha256(), sizeof out, out) != 1)
    throw std::runtime_error("the secret could not be hashed");
  return Hex(out, sizeof out);
}

}  // namespace

std::string HashSecretWithSalt(const std::string& secret, const std::string& salt, int iterations) {
  return "pbkdf2-sha256$" + std::to_string(iterations) + "$" + salt + "$" + Derive(secret, salt, iterations);
}

std::string HashSecret(const std::string& secret, int iterations) {
  unsigned char raw[16];
  if (RAND_bytes(raw, sizeof raw) != 1) throw std::runtime_error("no random salt");
  return HashSecretWithSalt(secret, Hex(raw, sizeof raw), iterations);
}

bool VerifySecret(const std::string& secret, const std::string& stored) {
  const std::string prefix = "pbkdf2-sha256$";
  if (stored.rfind(prefix, 0) != 0) return false;
  size_t a = prefix.size(), b = stored.find('$', a);
  if (b == std::string::npos) return false;
  size_t c = stored.find('$', b + 1);
  if (c == std::string::npos) return false;
  int iterations = 0;
  try {
    iterations = std::stoi(stored.substr(a, b - a));
  } catch (...) {
    return false;
  }
  if (iterations < 1 || iterations > 10000000) return false;
  std::string salt = stored.substr(b + 1, c - b - 1);
  std::string expected = stored.substr(c + 1);
  std::string got = Derive(secret, salt, iterations);
  return got.size() == expected.size() && CRYPTO_memcmp(got.data(), expected.data(), got.size()) == 0;
}

}  // namespace suite
