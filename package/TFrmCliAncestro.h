#pragma once
// The client ancestor form of the suite's programs: a form that can call a
// named function of the application server.
#include <string>

#include "package/YDCOMConnection.h"
#include "platform/forms/Forms.h"
#include "platform/rtl/Variant.h"

namespace pkg {

class TFrmCliAncestro : public forms::TForm {
 public:
  explicit TFrmCliAncestro(rtl::TComponent* owner) : forms::TForm(owner) {}
  std::string ClassName() const override { return "TFrmCliAncestro"; }

  /// Calls the server's function `functionName` with the data in, the data
  /// out and the error text, every one by reference, and returns its status
  /// as an integer (0 when the function returns nothing). What the server
  /// writes into the data out and the error text is passed back. Errors of
  /// the connection go to the caller.
  int ExecRemoteFunction(YDCOMConnection* connection, const std::string& functionName,
                         const rtl::OleVariant& dataIn, rtl::OleVariant& dataOut,
                         std::string& error);
};

}  // namespace pkg
