// A stand-in for the InChI library that the binding tests load at run time.
// Its answers are scripted through fake_inchi_script; built a second time
// without GetINCHIKeyFromINCHI to stand for an incomplete library.

#include <inchi_api.h>

#include <cstdlib>
#include <cstring>

namespace {

int inchi_code = 0;
const char* inchi_text = "InChI=1S/fake";
int key_code = 0;
int free_calls = 0;

}  // namespace

extern "C" {

void fake_inchi_script(int get_inchi_code, const char* text, int key_result) {
    inchi_code = get_inchi_code;
    inchi_text = text;
    key_code = key_result;
}

int fake_inchi_free_calls() {
    return free_calls;
}

int GetINCHI(inchi_Input*, inchi_Output* out) {
    std::memset(out, 0, sizeof *out);
    out->szInChI = strdup(inchi_text);
    return inchi_code;
}

void FreeINCHI(inchi_Output* out) {
    ++free_calls;
    std::free(out->szInChI);
    out->szInChI = nullptr;
}

#ifndef FAKE_INCHI_WITHOUT_KEY
int GetINCHIKeyFromINCHI(const char*, const int, const int, char* key, char*, char*) {
    std::strcpy(key, "FAKEFAKEFAKEFA-KEKEYKEYSA-N");
    return key_code;
}
#endif

}  // extern "C"
