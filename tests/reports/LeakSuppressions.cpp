// fontconfig keeps its configuration and font cache for the life of the
// process and never frees them; the leak checker of the sanitizer build is
// told so, for this program only.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
