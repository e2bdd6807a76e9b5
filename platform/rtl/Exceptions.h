#pragma once
// The runtime's exception classes. Code that decides on the kind of an error
// tests the class (dynamic_cast / catch by type), never the message.
#include <exception>
#include <string>

namespace rtl {

/// Root of the runtime's exceptions: a message and the class name.
class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : Message(std::move(message)) {}
  ~Exception() override = default;
  const char* what() const noexcept override { return Message.c_str(); }
  /// The class name, as the original platform reports it ("EConvertError").
  virtual std::string ClassName() const { return "Exception"; }
  /// A copy of the same class, for code that keeps an exception past its handler.
  virtual Exception* Clone() const { return new Exception(*this); }
  /// Throws a copy of the same dynamic class.
  [[noreturn]] virtual void Raise() const { throw *this; }

  std::string Message;
};

}  // namespace rtl

/// Declares an exception class `Name` derived from `Base` with its class name.
#define RTL_DECLARE_EXCEPTION(Name, Base)                                  \
  class Name : public Base {                                               \
   public:                                                                 \
    using Base::Base;                                                      \
    std::string ClassName() const override { return #Name; }               \
    ::rtl::Exception* Clone() const override { return new Name(*this); }   \
    [[noreturn]] void Raise() const override { throw *this; }              \
  }

namespace rtl {

RTL_DECLARE_EXCEPTION(EAbort, Exception);
RTL_DECLARE_EXCEPTION(EConvertError, Exception);
RTL_DECLARE_EXCEPTION(EListError, Exception);
RTL_DECLARE_EXCEPTION(EStringListError, EListError);
RTL_DECLARE_EXCEPTION(EComponentError, Exception);
RTL_DECLARE_EXCEPTION(EInvalidCast, Exception);
RTL_DECLARE_EXCEPTION(EInvalidOperation, Exception);
RTL_DECLARE_EXCEPTION(EInvalidPointer, Exception);
RTL_DECLARE_EXCEPTION(EResNotFound, Exception);
RTL_DECLARE_EXCEPTION(EFilerError, Exception);
RTL_DECLARE_EXCEPTION(EStreamError, Exception);
RTL_DECLARE_EXCEPTION(EFOpenError, EStreamError);
RTL_DECLARE_EXCEPTION(EFCreateError, EStreamError);
RTL_DECLARE_EXCEPTION(EIniFileException, Exception);
RTL_DECLARE_EXCEPTION(EOSError, Exception);
RTL_DECLARE_EXCEPTION(EDatabaseError, Exception);
RTL_DECLARE_EXCEPTION(EExternal, Exception);
RTL_DECLARE_EXCEPTION(EAccessViolation, EExternal);
RTL_DECLARE_EXCEPTION(EIntError, EExternal);
RTL_DECLARE_EXCEPTION(EDivByZero, EIntError);
RTL_DECLARE_EXCEPTION(ERangeError, EIntError);
RTL_DECLARE_EXCEPTION(EIntOverflow, EIntError);
RTL_DECLARE_EXCEPTION(EMathError, EExternal);
RTL_DECLARE_EXCEPTION(EInvalidOp, EMathError);
RTL_DECLARE_EXCEPTION(EZeroDivide, EMathError);
RTL_DECLARE_EXCEPTION(EOverflow, EMathError);
RTL_DECLARE_EXCEPTION(EUnderflow, EMathError);
RTL_DECLARE_EXCEPTION(EOutOfMemory, Exception);
RTL_DECLARE_EXCEPTION(EOutOfResources, EOutOfMemory);
RTL_DECLARE_EXCEPTION(EVariantError, Exception);
RTL_DECLARE_EXCEPTION(EVariantTypeCastError, EVariantError);
RTL_DECLARE_EXCEPTION(EVariantBadIndexError, EVariantError);
RTL_DECLARE_EXCEPTION(EVariantInvalidOpError, EVariantError);
RTL_DECLARE_EXCEPTION(EVariantOverflowError, EVariantError);
RTL_DECLARE_EXCEPTION(EVariantArrayCreateError, EVariantError);
RTL_DECLARE_EXCEPTION(EVariantNotAnArrayError, EVariantError);
RTL_DECLARE_EXCEPTION(EVariantInvalidArgError, EVariantError);

/// Input-output error of text files and the like; carries the OS error code.
class EInOutError : public Exception {
 public:
  EInOutError(std::string message, int errorCode = 0)
      : Exception(std::move(message)), ErrorCode(errorCode) {}
  std::string ClassName() const override { return "EInOutError"; }
  Exception* Clone() const override { return new EInOutError(*this); }
  [[noreturn]] void Raise() const override { throw *this; }
  int ErrorCode;
};

}  // namespace rtl
