// LD_PRELOAD shim: every linkat fails, as on a file system that cannot name an unnamed file.
#define _GNU_SOURCE
#include <errno.h>
int linkat(int a, const char* b, int c, const char* d, int e) {
    (void)a;
    (void)b;
    (void)c;
    (void)d;
    (void)e;
    errno = EPERM;
    return -1;
}
