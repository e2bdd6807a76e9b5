// Data packets as providers send them and files hold them: a packet that is
// read is written and read back to the same packet.
#include "fuzz/Fuzz.h"
#include "platform/data/AppServer.h"
#include "platform/data/DataPacket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string xml(reinterpret_cast<const char*>(data), size);
  data::TDataPacket packet;
  try {
    packet = data::ReadXMLPacket(xml);
  } catch (const data::EDBClient&) {
    return 0;
  }
  const std::string written = data::WriteXMLPacket(packet);
  data::TDataPacket again;
  try {
    again = data::ReadXMLPacket(written);
  } catch (const data::EDBClient& e) {
    zenfuzz::Fail("a packet written from one that was read is refused: " + e.Message);
  }
  zenfuzz::Check(data::WriteXMLPacket(again) == written, "a packet read back is not the packet written");
  return 0;
}
