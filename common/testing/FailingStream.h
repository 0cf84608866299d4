#pragma once
// A stream whose every operation fails the way a host's file stream does on a read error.
#include <cerrno>

#include "common/stream/FileError.h"
#include "common/stream/MediaStream.h"

namespace zanto::testkit {

struct FailingStream : CMediaStream {
    uint32_t SeekToEnd() override { throw zanto::FileError(EIO); }
    void SeekToBegin() override { throw zanto::FileError(EIO); }
    uint32_t GetPosition() override { throw zanto::FileError(EIO); }
    int32_t Seek(int32_t, int32_t) override { throw zanto::FileError(EIO); }
    uint32_t GetLength() override { throw zanto::FileError(EIO); }
    uint32_t Read(void*, uint32_t) override { throw zanto::FileError(EIO); }
    const char* GetPath() override { throw zanto::FileError(EIO); }
    void Abort() override {}
    void Flush() override { throw zanto::FileError(EIO); }
    void Close() override { throw zanto::FileError(EIO); }
};

}  // namespace zanto::testkit
