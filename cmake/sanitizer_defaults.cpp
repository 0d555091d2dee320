// SPDX-License-Identifier: MIT
// AddressSanitizer options built into the sanitizer build's programs; ASAN_OPTIONS still
// overrides them.

// GCC 12's runtime (libasan.so.8) takes a dynamic TLS block that starts 16 bytes past a page
// boundary for a glibc 2.19 block and reads the two words before it, which are its own chunk
// header, as the block's range. LeakSanitizer scans that range at exit and its tracer faults
// ("Tracer caught signal 11"), in whichever program the allocation order puts such a block
// (libLLVM's, from Mesa, in brumovis demo). With glibc 2.25 and later the runtime records no
// range for any other block, so not intercepting __tls_get_addr costs the leak check nothing.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
