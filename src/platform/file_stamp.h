// platform/file_stamp.h -- the record that tells whether a file on disk
// changed: buffers keep one for the file they visit.
#pragma once

namespace mox {

// What identifies one state of a file on disk: a change of any field means
// the file was written, replaced or touched since the stamp was taken.
struct File_Stamp {
    int known;             // 1 when the fields below were taken; 0: no stamp
    int exists;            // the file existed (when 0 the fields below are 0)
    int regular;           // it is a regular file
    long long mtime_sec;   // modification time, seconds
    long long mtime_nsec;  // and nanoseconds
    long long size;        // size in bytes
    unsigned long long ino, dev;   // which file it is
};

} // namespace mox
