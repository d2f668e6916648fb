"""Flushes a file and drops its pages from the page cache, so the next read of it goes to the disk."""
import os
import sys

fd = os.open(sys.argv[1], os.O_RDONLY)
os.fsync(fd)
os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
os.close(fd)
