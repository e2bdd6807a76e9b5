// A stream of the network transport's frames, read through its frame reader;
// each frame is read as the server reads a request or the client an answer,
// and what is read is written again the same way.
#include <algorithm>
#include <vector>

#include "fuzz/Fuzz.h"
#include "suite/server/Wire.h"

namespace {

using suite::TWireReader;
using suite::TWireWriter;

// Reads one message of the kind its first byte names, and writes it again.
std::string ReadAndWrite(std::string_view frame) {
  TWireReader r(frame);
  TWireWriter w;
  const uint8_t kind = r.U8();
  w.U8(kind);
  switch (kind) {
    case 'N':  // activation: class and program identifiers
      w.Str(r.Str());
      w.Str(r.Str());
      break;
    case 'I': {  // a call: method, arguments
      w.Str(r.Str());
      const uint32_t argc = r.U32();
      if (argc > 64) throw suite::EWireError("Too many arguments");
      w.U32(argc);
      for (uint32_t i = 0; i < argc; ++i) w.Var(r.Var());
      break;
    }
    case 'R': {  // its answer: result, arguments
      w.Var(r.Var());
      const uint32_t argc = r.U32();
      if (argc > 64) throw suite::EWireError("Too many arguments");
      w.U32(argc);
      for (uint32_t i = 0; i < argc; ++i) w.Var(r.Var());
      break;
    }
    case 'G': w.Request(r.Request()); break;
    case 'P': w.Packet(r.Packet()); break;
    case 'E':
      w.U8(r.U8());
      w.Str(r.Str());
      break;
    default: throw suite::EWireError("A message of an unknown kind");
  }
  r.End();
  return w.Bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zenfuzz::TInput in(data, size);
  // The bytes arrive in pieces of a size the input chooses, as a network gives them.
  const size_t piece = in.Byte() % 16 + 1;
  const std::string stream = in.Rest();
  size_t at = 0;
  const suite::TByteSource source = [&](char* buf, size_t n) {
    const size_t k = std::min({n, piece, stream.size() - at});
    stream.copy(buf, k, at);
    at += k;
    return k;
  };
  while (at < stream.size()) {
    std::string frame;
    try {
      frame = suite::ReadFrame(source, suite::kMaxRequestFrame);
    } catch (const suite::EWireError&) {
      return 0;
    }
    std::string once;
    try {
      once = ReadAndWrite(frame);
    } catch (const suite::EWireError&) {
      continue;  // the server answers the frame with an error and reads the next
    }
    std::string twice;
    try {
      twice = ReadAndWrite(once);
    } catch (const suite::EWireError& e) {
      zenfuzz::Fail("a message written from one that was read is refused: " + e.Message);
    }
    zenfuzz::Check(twice == once, "a message read back is not the message written");
  }
  return 0;
}
