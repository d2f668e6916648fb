#pragma once

#include "base/result.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace mirelith::cli {

// Standard output or error as the commands write them. Every write is checked and the first
// failure kept, so a result lost to a full disk, a closed descriptor or a broken pipe is
// reported instead of taken for success.
class Output {
public:
    Output(std::FILE* file, std::string name) : file_(file), name_(std::move(name)) {}
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    void write(std::string_view bytes);
    [[gnu::format(printf, 2, 3)]] void print(const char* format, ...);
    // Sends what is buffered, so a prompt shows before the program waits for an answer.
    void flush();
    // Flushes and closes the stream; the first failure of any write, the flush or the close, as
    // "<name>: <reason>". Nothing is written after it.
    Status close();

private:
    void keepFirst(int code);

    std::FILE* file_;
    std::string name_;
    int firstError_ = 0;
};

// Closes both streams at the end of a run. A lost output turns a success into status 1, with
// one line on standard error when that still takes it.
int closeOutputs(int status, Output& out, Output& err);

} // namespace mirelith::cli
