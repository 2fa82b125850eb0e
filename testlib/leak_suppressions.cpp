// The font configuration library keeps memory for the life of the process; the leak checker
// of sanitizer builds would report it at the end of every test program that draws text.
// Linked into every test program (a weak hook of the sanitizer runtime, so no archive).
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
