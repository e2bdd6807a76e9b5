/*
 * Passes a named call on to the application server through local variants; dataOut and error are
 * assigned after the call returns, so an exception from it skips both assignments and leaves the
 * status unread.
 */
#include "package/TFrmCliAncestro.h"

namespace pkg {

int TFrmCliAncestro::ExecRemoteFunction(YDCOMConnection* connection, const std::string& functionName,
                                        const rtl::OleVariant& dataIn, rtl::OleVariant& dataOut,
                                        std::string& error) {
  if (!connection) throw rtl::EInvalidOperation("No hay conexión con el servidor de aplicaciones");
  rtl::Variant in = dataIn;
  rtl::Variant out = dataOut;
  rtl::Variant message = rtl::Variant::FromOleStr(error);
  const rtl::Variant status = connection->AppServer().Call(functionName, in, out, message);
  dataOut = out;
  error = rtl::VarToStr(message);
  return rtl::VarIsClear(status) ? 0 : status.AsInteger();
}

}  // namespace pkg
