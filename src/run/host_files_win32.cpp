// The Windows file layer. Paths arrive in UTF-8 and are opened by their UTF-16 names with the
// wide API: the narrow one goes through the ANSI code page, which cannot name every file and
// maps some names onto others. The C library's inode number means nothing here, so files are
// compared by the platform's own identity: volume serial number and file index.
#include "host_files.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "utf8_win32.h"

namespace kvo {
namespace {

enum class Sameness { same, different, unknown };

template <typename Information>
bool query(HANDLE handle, FILE_INFO_BY_HANDLE_CLASS kind, Information& information) {
    return GetFileInformationByHandleEx(handle, kind, &information, sizeof information) != 0;
}

// Wine gives no volume for a standard handle it made from a Unix descriptor (kvo2ascii ev.kvo
// >> ev.kvo), so GetFileInformationByHandle fails there, though the file ID is known. Then the
// 128-bit file ID, the times and the size must all agree, which two files on different volumes
// that happen to share an ID do not.
Sameness compare_file_ids(HANDLE a, HANDLE b) {
    FILE_ID_INFO id_a{};
    FILE_ID_INFO id_b{};
    FILE_BASIC_INFO basic_a{};
    FILE_BASIC_INFO basic_b{};
    FILE_STANDARD_INFO standard_a{};
    FILE_STANDARD_INFO standard_b{};
    if (!query(a, FileIdInfo, id_a) || !query(b, FileIdInfo, id_b) ||
        !query(a, FileBasicInfo, basic_a) || !query(b, FileBasicInfo, basic_b) ||
        !query(a, FileStandardInfo, standard_a) || !query(b, FileStandardInfo, standard_b)) {
        return Sameness::unknown;
    }
    const bool same =
        std::memcmp(&id_a.FileId, &id_b.FileId, sizeof id_a.FileId) == 0 &&
        basic_a.CreationTime.QuadPart == basic_b.CreationTime.QuadPart &&
        basic_a.LastWriteTime.QuadPart == basic_b.LastWriteTime.QuadPart &&
        standard_a.EndOfFile.QuadPart == standard_b.EndOfFile.QuadPart;
    return same ? Sameness::same : Sameness::different;
}

// Two open handles on files on disk: one file when the volume serial number and the file index
// agree.
Sameness compare_files(HANDLE a, HANDLE b) {
    BY_HANDLE_FILE_INFORMATION information_a{};
    BY_HANDLE_FILE_INFORMATION information_b{};
    if (GetFileInformationByHandle(a, &information_a) == 0 ||
        GetFileInformationByHandle(b, &information_b) == 0) {
        return compare_file_ids(a, b);
    }
    const bool same = information_a.dwVolumeSerialNumber == information_b.dwVolumeSerialNumber &&
                      information_a.nFileIndexHigh == information_b.nFileIndexHigh &&
                      information_a.nFileIndexLow == information_b.nFileIndexLow;
    return same ? Sameness::same : Sameness::different;
}

HANDLE handle_of(std::FILE* stream) {
    const int fd = _fileno(stream);
    return fd < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

// The name to open `path` by. A path of MAX_PATH characters or more, as given or in full, fails
// in its plain form, so such a path is opened by the "\\?\" form of its full path, which has no
// such limit and which GetFullPathNameW has resolved as the plain form would be (".", "..", "/",
// trailing dots and spaces). Device paths ("\\.\", "\\?\") are left as they are.
std::wstring host_path(const std::string& path) {
    const std::wstring wide = wide_from_utf8(path);
    std::wstring full(MAX_PATH, L'\0');
    const auto resolve = [&] {
        return GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), &full[0], nullptr);
    };
    DWORD length = resolve();
    if (length >= full.size()) {  // too small: `length` is the size needed, with the null
        full.assign(length, L'\0');
        length = resolve();
    }
    if (length == 0 || length >= full.size()) return wide;
    if (length < MAX_PATH && wide.size() < MAX_PATH) return wide;
    full.resize(length);
    if (full.compare(0, 4, L"\\\\.\\") == 0 || full.compare(0, 4, L"\\\\?\\") == 0) return wide;
    if (full.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC" + full.substr(1);  // \\server\share
    return L"\\\\?\\" + full;
}

// A C stream over an open handle, which it then owns; nullptr (and the handle closed) if none.
std::FILE* stream_of(HANDLE handle, int flags, const char* mode) {
    const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(handle), flags);
    if (fd < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE* stream = _fdopen(fd, mode);
    if (stream == nullptr) _close(fd);
    return stream;
}

// Both files are opened sharing read and write access, as the C library's fopen does, so that
// the output can be opened while the input is, and then compared with it.
constexpr DWORD shared_access = FILE_SHARE_READ | FILE_SHARE_WRITE;

bool is_console(HANDLE handle) {
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

// The console shows UTF-16 as it is; bytes written to it would be read in its code page. Lines
// end in CR LF, as the C stream's text mode writes them elsewhere.
bool write_console(HANDLE console, const std::string& text) {
    std::wstring wide;
    for (const wchar_t unit : wide_from_utf8(text)) {
        if (unit == L'\n') wide += L'\r';
        wide += unit;
    }
    // Older consoles refuse long writes; pieces of 8192 units, never splitting a surrogate pair.
    constexpr std::size_t piece = 8192;
    std::size_t done = 0;
    while (done < wide.size()) {
        std::size_t size = wide.size() - done < piece ? wide.size() - done : piece;
        if (size == piece && wide[done + size - 1] >= 0xD800 && wide[done + size - 1] <= 0xDBFF) {
            --size;
        }
        DWORD written = 0;
        if (WriteConsoleW(console, wide.data() + done, static_cast<DWORD>(size), &written,
                          nullptr) == 0 ||
            written == 0) {
            return false;
        }
        done += written;
    }
    return true;
}

}  // namespace

std::FILE* open_input_file(const std::string& path) {
    // A folder cannot be opened without FILE_FLAG_BACKUP_SEMANTICS, so it is never taken for an
    // input file.
    const HANDLE handle = CreateFileW(host_path(path).c_str(), GENERIC_READ, shared_access, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    return stream_of(handle, _O_RDONLY | _O_BINARY, "rb");
}

// The file is opened without truncation first, so that its identity can be compared with the
// input's before a single byte of it is lost.
std::FILE* open_output_file(const std::string& path, std::FILE* input) {
    const HANDLE handle = CreateFileW(host_path(path).c_str(), GENERIC_WRITE, shared_access,
                                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    // Devices and pipes (NUL, CON, a named pipe) are never the input file and cannot be
    // truncated; only a file on disk is compared and emptied.
    if (GetFileType(handle) == FILE_TYPE_DISK) {
        if (compare_files(handle, handle_of(input)) != Sameness::different ||
            SetEndOfFile(handle) == 0) {
            CloseHandle(handle);
            return nullptr;
        }
    }
    return stream_of(handle, _O_WRONLY | _O_TEXT, "wt");
}

bool same_file(std::FILE* a, std::FILE* b) {
    if (_fileno(a) == _fileno(b)) return false;
    const HANDLE handle_a = handle_of(a);
    const HANDLE handle_b = handle_of(b);
    if (GetFileType(handle_a) != FILE_TYPE_DISK || GetFileType(handle_b) != FILE_TYPE_DISK) {
        return false;
    }
    return compare_files(handle_a, handle_b) == Sameness::same;
}

// A handle for the file's attributes alone: no data is read or written, a pipe is not opened.
bool names_file_of(const std::string& path, std::FILE* stream) {
    const HANDLE handle = CreateFileW(host_path(path).c_str(), FILE_READ_ATTRIBUTES,
                                      shared_access | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const HANDLE open = handle_of(stream);
    const bool same = GetFileType(handle) == FILE_TYPE_DISK &&
                      GetFileType(open) == FILE_TYPE_DISK &&
                      compare_files(handle, open) == Sameness::same;
    CloseHandle(handle);
    return same;
}

// A console gets the text as UTF-16, so that every name shows as typed; a file or a pipe gets
// its UTF-8 bytes, the bytes the Linux build writes, through the C stream.
bool write_message(std::FILE* stream, const std::string& text) {
    const HANDLE handle = handle_of(stream);
    if (is_console(handle)) {
        // Whatever the C stream holds was written first and goes first.
        return std::fflush(stream) == 0 && write_console(handle, text);
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    return std::fflush(stream) == 0 && written;
}

}  // namespace kvo
