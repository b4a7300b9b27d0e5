// One libFuzzer target per reader of the program's own files: the bytes go to the
// reader's parser as the safe reading path would hand over a whole file.
#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>

// A deep copy, so a read past the end of the input is caught.
inline QByteArray FuzzBytes(const std::uint8_t* data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

#define VEXLEY_FILE_FUZZER(BODY)                                                      \
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) \
    {                                                                                 \
        const QByteArray bytes = FuzzBytes(data, size);                               \
        BODY;                                                                         \
        return 0;                                                                     \
    }
