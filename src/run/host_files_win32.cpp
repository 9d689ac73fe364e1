// The Windows file layer. The C library's inode number means nothing here, so files are
// compared by the platform's own identity: volume serial number and file index.
#include "host_files.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdint>

namespace kvo {
namespace {

bool file_identity(HANDLE handle, BY_HANDLE_FILE_INFORMATION& information) {
    return handle != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle, &information) != 0;
}

bool same_identity(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

HANDLE handle_of(std::FILE* stream) {
    const int fd = _fileno(stream);
    return fd < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

}  // namespace

std::FILE* open_input_file(const std::string& path) {
    // A folder cannot be opened as a stream here, so it is never taken for an input file.
    return std::fopen(path.c_str(), "rb");
}

// The file is opened without truncation first, so that its identity can be compared with the
// input's before a single byte of it is lost. Sharing read and write access matches what the
// C library asks for when it opens the input, so the input itself can be opened and compared.
std::FILE* open_output_file(const std::string& path, std::FILE* input) {
    const HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    // Devices and pipes (NUL, CON, a named pipe) are never the input file and cannot be
    // truncated; only a file on disk is compared and emptied.
    if (GetFileType(handle) == FILE_TYPE_DISK) {
        BY_HANDLE_FILE_INFORMATION output_information{};
        BY_HANDLE_FILE_INFORMATION input_information{};
        const bool known = file_identity(handle, output_information) &&
                           file_identity(handle_of(input), input_information);
        if (!known || same_identity(output_information, input_information) ||
            SetEndOfFile(handle) == 0) {
            CloseHandle(handle);
            return nullptr;
        }
    }
    const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_WRONLY | _O_TEXT);
    if (fd < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE* output = _fdopen(fd, "wt");
    if (output == nullptr) _close(fd);
    return output;
}

bool same_file(std::FILE* a, std::FILE* b) {
    if (_fileno(a) == _fileno(b)) return false;
    const HANDLE handle_a = handle_of(a);
    const HANDLE handle_b = handle_of(b);
    if (GetFileType(handle_a) != FILE_TYPE_DISK || GetFileType(handle_b) != FILE_TYPE_DISK) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION information_a{};
    BY_HANDLE_FILE_INFORMATION information_b{};
    return file_identity(handle_a, information_a) && file_identity(handle_b, information_b) &&
           same_identity(information_a, information_b);
}

bool write_message(std::FILE* stream, const std::string& text) {
    const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    return std::fflush(stream) == 0 && written;
}

}  // namespace kvo
