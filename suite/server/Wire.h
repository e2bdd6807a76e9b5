#pragma once
// The network transport's messages: framed, length-prefixed binary records
// of variants, provider requests and data packets. Reading checks every
// length and kind, so a malformed message raises EWireError and is never
// acted on.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/data/AppServer.h"

namespace suite {

using rtl::Exception;
RTL_DECLARE_EXCEPTION(EWireError, Exception);

/// Frames larger than this are refused unread.
inline constexpr uint32_t kMaxFrame = 256u * 1024 * 1024;

class TWireWriter {
 public:
  void U8(uint8_t v) { out_.push_back(static_cast<char>(v)); }
  void U32(uint32_t v);
  void I64(int64_t v);
  void F64(double v);
  void Str(std::string_view s);
  void Var(const rtl::Variant& v);
  void Request(const data::TProviderRequest& r);
  void Packet(const data::TDataPacket& p);
  const std::string& Bytes() const { return out_; }

 private:
  std::string out_;
};

class TWireReader {
 public:
  explicit TWireReader(std::string_view in) : in_(in) {}
  uint8_t U8();
  uint32_t U32();
  int64_t I64();
  double F64();
  std::string Str();
  rtl::Variant Var();
  data::TProviderRequest Request();
  data::TDataPacket Packet();
  bool AtEnd() const { return pos_ == in_.size(); }
  /// Raises EWireError when bytes are left over.
  void End() const;

 private:
  rtl::Variant Var(int depth);
  std::string_view Take(size_t n);
  std::string_view in_;
  size_t pos_ = 0;
};

}  // namespace suite
