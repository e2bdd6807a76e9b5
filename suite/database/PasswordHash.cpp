/*
 * Turns login secrets into self-describing hash texts and checks secrets against them. New hashes
 * are made with Argon2id, while checking also accepts the PBKDF2 form, chosen by the prefix of the
 * stored text. Parameters are parsed out of that text and held to upper limits before the costly
 * work begins. Argon2id runs, whether hashing or verifying, share one process-wide semaphore; the
 * PBKDF2 path does not take a place in it.
 */
#include "suite/database/PasswordHash.h"

#include <argon2.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <charconv>
#include <semaphore>
#include <stdexcept>
#include <thread>
#include <string_view>
#include <vector>

namespace suite {

namespace {

constexpr size_t kHashBytes = 32;
constexpr uint32_t kMaxMemoryKiB = 1024 * 1024, kMaxPasses = 64, kMaxLanes = 16;
constexpr int kMaxIterations = 10000000;
const std::string kArgonPrefix = "$argon2id$";
const std::string kPbkdfPrefix = "pbkdf2-sha256$";

std::string Hex(const unsigned char* p, size_t n) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += d[p[i] >> 4];
    s += d[p[i] & 15];
  }
  return s;
}

// A hash holds its memory (19 MiB at the current strength) while it runs:
// hashes at once beyond the processors that run them only add to the
// server's memory (a hundred menus logging in together took it to 1.5 GB)
// and finish none sooner. The others wait for a place.
class HashPlace {
 public:
  // The place is held for the object's lifetime, so it is given back even when the hashing throws.
  HashPlace() { Places().acquire(); }
  ~HashPlace() { Places().release(); }
  HashPlace(const HashPlace&) = delete;
  HashPlace& operator=(const HashPlace&) = delete;

 private:
  static std::counting_semaphore<>& Places() {
    // hardware_concurrency may return 0 when the count is unknown; the lower bound of 1 keeps
    // acquire from then waiting forever.
    static std::counting_semaphore<> places(
        static_cast<std::ptrdiff_t>(std::clamp(std::thread::hardware_concurrency(), 1u, 64u)));
    return places;
  }
};

std::string Argon2id(const std::string& secret, const std::string& salt, const TSecretStrength& s) {
  HashPlace place;
  // argon2_encodedlen counts the terminating null, so the buffer is cut at the first null
  // afterwards; otherwise the stored text would carry trailing zero bytes.
  std::string out(argon2_encodedlen(s.Passes, s.MemoryKiB, s.Lanes, static_cast<uint32_t>(salt.size()), kHashBytes,
                                    Argon2_id),
                  '\0');
  const int rc = argon2id_hash_encoded(s.Passes, s.MemoryKiB, s.Lanes, secret.data(), secret.size(), salt.data(),
                                       salt.size(), kHashBytes, out.data(), out.size());
  if (rc != ARGON2_OK) throw std::runtime_error(std::string("the secret could not be hashed: ") + argon2_error_message(rc));
  out.resize(out.find('\0'));
  return out;
}

// The whole text must be decimal digits that fit 32 bits: "19x" stops early and fails, and so do
// "-1", an empty text and an overflowing number.
bool Number(std::string_view text, uint32_t& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

// The parameters of an Argon2id hash ("v=19$m=...,t=...,p=...$..."), or false.
bool ArgonParameters(const std::string& stored, uint32_t& version, TSecretStrength& s) {
  if (stored.rfind(kArgonPrefix, 0) != 0) return false;
  std::string_view rest(stored);
  rest.remove_prefix(kArgonPrefix.size());
  // Each call consumes its field from the front of rest, so the order is fixed: from
  // "v=19$m=19456,t=2,p=1$..." the first call takes 19 and leaves "m=19456,...".
  auto field = [&](std::string_view key, char end, uint32_t& value) {
    if (rest.substr(0, key.size()) != key) return false;
    rest.remove_prefix(key.size());
    const size_t stop = rest.find(end);
    if (stop == std::string_view::npos || !Number(rest.substr(0, stop), value)) return false;
    rest.remove_prefix(stop + 1);
    return true;
  };
  return field("v=", '$', version) && field("m=", ',', s.MemoryKiB) && field("t=", ',', s.Passes) &&
         field("p=", '$', s.Lanes);
}

bool VerifyPbkdf2(const std::string& secret, const std::string& stored) {
  // In "pbkdf2-sha256$1000$ab$cd", a is 14, b is 18 and c is 21, giving 1000 iterations, salt "ab"
  // and expected hash "cd".
  size_t a = kPbkdfPrefix.size(), b = stored.find('$', a);
  if (b == std::string::npos) return false;
  size_t c = stored.find('$', b + 1);
  if (c == std::string::npos) return false;
  uint32_t iterations = 0;
  if (!Number(std::string_view(stored).substr(a, b - a), iterations) || iterations < 1 ||
      iterations > static_cast<uint32_t>(kMaxIterations))
    return false;
  const std::string salt = stored.substr(b + 1, c - b - 1), expected = stored.substr(c + 1);
  unsigned char out[kHashBytes];
  // The salt goes in as its stored characters, not decoded from hexadecimal; decoding it would
  // make existing hashes fail.
  if (PKCS5_PBKDF2_HMAC(secret.data(), static_cast<int>(secret.size()),
                        reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                        static_cast<int>(iterations), EVP_sha256(), sizeof out, out) != 1)
    return false;
  const std::string got = Hex(out, sizeof out);
  // Lengths are compared first because CRYPTO_memcmp reads got.size() bytes from both sides; its
  // time does not depend on where they differ.
  return got.size() == expected.size() && CRYPTO_memcmp(got.data(), expected.data(), got.size()) == 0;
}

}  // namespace

std::string HashSecretWithSalt(const std::string& secret, const std::string& salt) {
  return Argon2id(secret, salt, TSecretStrength{});
}

std::string HashSecret(const std::string& secret) {
  unsigned char raw[16];
  if (RAND_bytes(raw, sizeof raw) != 1) throw std::runtime_error("no random salt");
  return HashSecretWithSalt(secret, std::string(reinterpret_cast<const char*>(raw), sizeof raw));
}

bool VerifySecret(const std::string& secret, const std::string& stored) {
  if (stored.rfind(kPbkdfPrefix, 0) == 0) return VerifyPbkdf2(secret, stored);
  uint32_t version = 0;
  TSecretStrength s;
  if (!ArgonParameters(stored, version, s)) return false;
  // A stored text asks for the work: a damaged or planted one must not make
  // a login spend the server's memory.
  if (s.MemoryKiB > kMaxMemoryKiB || s.Passes > kMaxPasses || s.Lanes > kMaxLanes) return false;
  HashPlace place;
  return argon2id_verify(stored.c_str(), secret.data(), secret.size()) == ARGON2_OK;
}

// One weaker parameter is enough: t=1 against the current 2 gives true, while stronger settings
// are kept. A text that doesn't parse as Argon2id, PBKDF2 included, also gives true.
bool NeedsNewHash(const std::string& stored) {
  uint32_t version = 0;
  TSecretStrength s;
  if (!ArgonParameters(stored, version, s)) return true;
  const TSecretStrength now;
  return version != ARGON2_VERSION_NUMBER || s.MemoryKiB < now.MemoryKiB || s.Passes < now.Passes ||
         s.Lanes < now.Lanes;
}

}  // namespace suite
