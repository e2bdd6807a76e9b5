// Stored login secrets: the current form, the older one still verifying,
// and stored texts that must not verify or cost a login its memory.
#include <algorithm>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "suite/database/PasswordHash.h"

namespace {

// A hash as installations before Argon2id stored it ("zenvar", 2,000 rounds).
const std::string kOldHash =
    "pbkdf2-sha256$2000$00112233445566778899aabbccddeeff$dd08821e68f86912b2afec90aba8d2a55b6acf40a7f737113766fbd617abb509";

TEST(PasswordHash, NewHashesAreArgon2idWithTheirParametersAndVerifyOnlyTheirSecret) {
  const std::string h = suite::HashSecret("zenvar");
  EXPECT_EQ(h.rfind("$argon2id$v=19$m=19456,t=2,p=1$", 0), 0u) << h;
  EXPECT_NE(suite::HashSecret("zenvar"), h) << "each hash has a salt of its own";
  EXPECT_EQ(suite::HashSecretWithSalt("zenvar", "sal-de-muestra-1"),
            suite::HashSecretWithSalt("zenvar", "sal-de-muestra-1"));
  for (const auto& [secret, ok] : std::vector<std::pair<std::string, bool>>{
           {"zenvar", true}, {"Zenvar", false}, {"zenvar ", false}, {"", false}})
    EXPECT_EQ(suite::VerifySecret(secret, h), ok) << "'" << secret << "'";
  EXPECT_FALSE(suite::NeedsNewHash(h));
}

TEST(PasswordHash, TheOlderFormStillVerifiesAndAsksForANewHash) {
  EXPECT_TRUE(suite::VerifySecret("zenvar", kOldHash));
  EXPECT_FALSE(suite::VerifySecret("zenvar2", kOldHash));
  EXPECT_TRUE(suite::NeedsNewHash(kOldHash));
  // Argon2id below today's strength is made anew too; above it, it stays.
  EXPECT_TRUE(suite::NeedsNewHash("$argon2id$v=19$m=4096,t=2,p=1$c2FsdHNhbHQ$aGFzaGhhc2hoYXNoaGFzaA"));
  EXPECT_TRUE(suite::NeedsNewHash("$argon2id$v=19$m=19456,t=1,p=1$c2FsdHNhbHQ$aGFzaGhhc2hoYXNoaGFzaA"));
  EXPECT_FALSE(suite::NeedsNewHash("$argon2id$v=19$m=65536,t=3,p=4$c2FsdHNhbHQ$aGFzaGhhc2hoYXNoaGFzaA"));
}

TEST(PasswordHash, MalformedOrCostlyStoredTextsDoNotVerify) {
  const std::string good = suite::HashSecretWithSalt("zenvar", "sal-de-muestra-1");
  std::string tampered = good;
  tampered.back() = tampered.back() == 'A' ? 'B' : 'A';
  for (const std::string& stored : {
           std::string(), std::string("zenvar"), tampered, good.substr(0, good.size() - 10),
           std::string("$argon2i$v=19$m=19456,t=2,p=1$c2FsdHNhbHQ$aGFzaGhhc2hoYXNoaGFzaA"),
           std::string("$argon2id$v=19$m=x,t=2,p=1$c2FsdHNhbHQ$aGFzaGhhc2hoYXNoaGFzaA"),
           // parameters that would make one login spend 4 GiB or a minute
           std::string("$argon2id$v=19$m=4194304,t=2,p=1$c2FsdHNhbHQ$aGFzaGhhc2hoYXNoaGFzaA"),
           std::string("$argon2id$v=19$m=19456,t=100000,p=1$c2FsdHNhbHQ$aGFzaGhhc2hoYXNoaGFzaA"),
           std::string("pbkdf2-sha256$2000000000$00$00"), std::string("pbkdf2-sha256$0$00$00"),
           std::string("pbkdf2-sha256$-5$00$00"), std::string("pbkdf2-sha256$2000$"),
       }) {
    EXPECT_FALSE(suite::VerifySecret("zenvar", stored)) << stored;
  }
}

}  // namespace

namespace {

// Many logins at once, more than the processors that hash them: each waits
// its turn and gets its own answer.
TEST(PasswordHash, ManyLoginsAtOnceEachGetTheirOwnAnswer) {
  const std::string h = suite::HashSecret("zenvar");
  const int logins = 3 * static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  std::vector<int> answers(static_cast<size_t>(logins), -1);
  std::vector<std::thread> threads;
  for (int i = 0; i < logins; ++i)
    threads.emplace_back([&, i] { answers[static_cast<size_t>(i)] = suite::VerifySecret(i % 3 ? "zenvar" : "otra", h); });
  for (auto& t : threads) t.join();
  for (int i = 0; i < logins; ++i) EXPECT_EQ(answers[static_cast<size_t>(i)], i % 3 ? 1 : 0) << i;
}

}  // namespace
