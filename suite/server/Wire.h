#pragma once
// The network transport's messages: framed, length-prefixed binary records
// of variants, provider requests and data packets. Reading checks every
// length and kind, so a malformed message raises EWireError and is never
// acted on.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/AppServer.h"

namespace suite {

using rtl::Exception;
RTL_DECLARE_EXCEPTION(EWireError, Exception);

/// An answer's frame larger than this is refused unread: the rows of the
/// largest report fit many times over.
inline constexpr uint32_t kMaxFrame = 256u * 1024 * 1024;
/// A request's frame larger than this is refused unread. A client sends
/// method arguments, a provider's statement with its selection, a note: a
/// few kilobytes, far below this.
inline constexpr uint32_t kMaxRequestFrame = 1024u * 1024;

/// Where a frame is read from: reads at most `n` bytes into `buf` and
/// answers how many it read, 0 when the stream has ended. Its own failures
/// go to the caller as they are.
using TByteSource = std::function<size_t(char* buf, size_t n)>;

/// The body of the next frame of `source`: a 4-byte length, then that many
/// bytes. The body grows with what arrives (beyond a first 64 KB, never to
/// more than twice what has), so an announced length costs nothing until
/// its bytes come. Raises EWireError for an empty frame, for one longer
/// than `limit` (before a byte of its body is read) and when the stream
/// ends before a whole frame.
std::string ReadFrame(const TByteSource& source, uint32_t limit);
/// The same into `body`, whose room is used first: a connection that keeps
/// one buffer allocates for its largest frame once.
void ReadFrame(const TByteSource& source, uint32_t limit, std::string& body);
/// The 4-byte length that goes before a frame's body.
std::string FrameHead(size_t bodyLength);

class TWireWriter {
 public:
  void U8(uint8_t v) { out_.push_back(static_cast<char>(v)); }
  void U32(uint32_t v) {
    const char b[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
    out_.append(b, 4);
  }
  void I64(int64_t v) {
    U32(static_cast<uint32_t>(static_cast<uint64_t>(v) >> 32));
    U32(static_cast<uint32_t>(v));
  }
  void F64(double v) {
    int64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    I64(bits);
  }
  void Str(std::string_view s);
  void Var(const rtl::Variant& v);
  void Request(const data::TProviderRequest& r);
  void Packet(const data::TDataPacket& p);
  const std::string& Bytes() const { return out_; }
  /// Empties the message and keeps its room for the next.
  void Clear() { out_.clear(); }

 private:
  std::string out_;
};

class TWireReader {
 public:
  explicit TWireReader(std::string_view in) : in_(in) {}
  uint8_t U8() { return static_cast<uint8_t>(Take(1)[0]); }
  uint32_t U32() {
    const auto* p = reinterpret_cast<const unsigned char*>(Take(4).data());
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
  }
  int64_t I64() {
    const uint64_t hi = U32();
    return static_cast<int64_t>((hi << 32) | U32());
  }
  double F64() {
    const int64_t bits = I64();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
  }
  std::string Str();
  rtl::Variant Var();
  data::TProviderRequest Request();
  data::TDataPacket Packet();
  bool AtEnd() const { return pos_ == in_.size(); }
  /// Raises EWireError when bytes are left over.
  void End() const;

 private:
  rtl::Variant Var(int depth);
  /// The next value, made in place at the end of `row`.
  void AppendVar(std::vector<rtl::Variant>& row);
  std::string_view Take(size_t n) {
    if (n > in_.size() - pos_) throw EWireError("The message ends too soon");
    auto s = in_.substr(pos_, n);
    pos_ += n;
    return s;
  }
  std::string_view in_;
  size_t pos_ = 0;
};

}  // namespace suite
