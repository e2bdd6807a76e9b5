/*
 * Tests the parameter library and the error library through function pointers looked up by name. A
 * fixture points ZEN_PARAMS at a token file inside a fresh temporary folder, loads the parameter
 * library and wraps its two functions so tests can pass plain strings. The token tests then
 * compare what the library returns with what lies on disk, while the error test reads each dialog
 * back from a scripted driver's history.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/forms/UIDriver.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/OleStr.h"
#include "suite/errorlib/ZOpError.h"
#include "platform/os/DynLib.h"
#include "suite/params/ZOpParams.h"
#include "tests/support/TempDir.h"

namespace {

// The libraries are reached as a module reaches them: by name, through the
// functions it looks up.
class SuiteLibraries : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("ZEN_PARAMS", dir.file("params/user.token").c_str(), 1);
    params = os::LoadLibrary("ZOpParams.dll");
    ASSERT_NE(params, nullptr);
    get = reinterpret_cast<TGetParams>(os::GetProcAddress(params, "GetParams"));
    set = reinterpret_cast<TSetParams>(os::GetProcAddress(params, "SetParams"));
    // Both lookups are checked here because a null pointer would otherwise be called in the first
    // Get or Set; a fatal failure in SetUp keeps the test body from running.
    ASSERT_TRUE(get && set);
  }
  void TearDown() override {
    os::FreeLibrary(params);
    unsetenv("ZEN_PARAMS");
  }
  // The caller owns the string the library returns, so the text is copied out before it is freed.
  std::string Get() {
    rtl::BSTR b = get();
    std::string s = rtl::BstrToUtf8(b);
    rtl::SysFreeString(b);
    return s;
  }
  void Set(const std::string& s) {
    rtl::BSTR b = rtl::SysAllocStringUtf8(s);
    set(b);
    rtl::SysFreeString(b);
  }
  // Uses lstat so that a symbolic link reports its own mode and not its target's. A missing path
  // gives 0, which matches none of the modes expected below.
  static mode_t Mode(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
  }

  zentest::TempDir dir;
  void* params = nullptr;
  TGetParams get = nullptr;
  TSetParams set = nullptr;
};

TEST_F(SuiteLibraries, TokenIsTakenOnceAndOnlyItsUserCanReadIt) {
  EXPECT_EQ(Get(), "");
  Set("a1b2c3 ñ");
  EXPECT_EQ(Get(), "a1b2c3 ñ");
  // Reading left the file in place; it goes only when an empty token is set. The params folder was
  // not made by the test, so its 0700 comes from the library too.
  EXPECT_EQ(Mode(dir.file("params/user.token")), 0600u);
  EXPECT_EQ(Mode(dir.file("params")), 0700u);
  Set("");
  EXPECT_FALSE(std::filesystem::exists(dir.file("params/user.token")));
  EXPECT_EQ(Get(), "");
}

TEST_F(SuiteLibraries, TokenOthersCouldHaveWrittenIsNoToken) {
  Set("abc");
  chmod(dir.file("params/user.token").c_str(), 0666);
  EXPECT_EQ(Get(), "");
}

TEST_F(SuiteLibraries, TokenIsNotWrittenThroughALink) {
  std::filesystem::create_directories(dir.file("params"));
  { std::ofstream(dir.file("victim")) << "keep"; }
  std::filesystem::create_symlink(dir.file("victim"), dir.file("params/user.token"));
  EXPECT_EQ(Get(), "");  // a link is not read either
  Set("new");
  // Since links are not read, getting "new" back also shows that the link was replaced by a
  // regular file.
  EXPECT_EQ(Get(), "new");
  std::ifstream victim(dir.file("victim"));
  std::string kept;
  victim >> kept;
  EXPECT_EQ(kept, "keep");
}

TEST(ErrorLibrary, ShowsEachKindWithTheErrorsText) {
  void* lib = os::LoadLibrary("ZOpError.dll");
  ASSERT_NE(lib, nullptr);
  auto show = reinterpret_cast<TPGnMostrarError>(os::GetProcAddress(lib, "PGnMostrarError"));
  ASSERT_NE(show, nullptr);

  struct Case {
    const char16_t* kind;
    rtl::Exception* error;
    std::vector<std::string> lines;
  };
  rtl::EDatabaseError db("Campo no encontrado");
  rtl::EConvertError conv("'12D5' is not a valid integer value");
  rtl::EOutOfResources res("Out of system resources");
  rtl::Exception other("Fallo del servidor");
  const Case cases[] = {
      {u"D", &db, {"Reporte", "(error)", "Error de base de datos (D)", "Campo no encontrado",
                   "Clase: EDatabaseError", "[Aceptar]"}},
      {u"C", &conv, {"Reporte", "(error)", "Error de conversión de datos (C)",
                     "'12D5' is not a valid integer value", "Clase: EConvertError", "[Aceptar]"}},
      {u"R", &res, {"Reporte", "(warning)", "Recursos del sistema insuficientes (R)",
                    "Out of system resources", "Clase: EOutOfResources", "[Aceptar]"}},
      {u"X", &other, {"Reporte", "(error)", "Error de la aplicación (X)", "Fallo del servidor",
                      "Clase: Exception", "[Aceptar]"}},
      {u"G", nullptr, {"Reporte", "(error)", "Error general (G)", "[Aceptar]"}},
  };
  forms::TScriptedDriver driver;
  for (const Case& c : cases) {
    show(0x10010, u"Reporte", c.kind, nullptr, c.error);
    // Calling back() on an empty history would be undefined, so this check has to stop the test
    // first.
    ASSERT_FALSE(driver.History().empty());
    EXPECT_EQ(driver.History().back().kind, "ErrorDialog");
    EXPECT_EQ(driver.History().back().lines, c.lines);
    EXPECT_EQ(driver.History().back().result, forms::mrOk);
  }
  os::FreeLibrary(lib);
}

}  // namespace
