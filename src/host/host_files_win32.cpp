// The Windows file layer. Paths arrive in UTF-8 and are opened by their UTF-16 names with the
// wide API: the narrow one goes through the ANSI code page, which cannot name every file and
// maps some names onto others. The C library's inode number means nothing here, so files are
// compared by the platform's own identity: volume serial number and file index.
#include "host/host_files.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "host/utf8_win32.h"
#include "temporary_guard.h"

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

// Two open handles on files on disk: one file when the file index agrees. The volume serial
// number is not compared: a drive letter mapped onto a folder of another drive (subst, a share
// of a local folder) shows the same file under a second serial number. Two files of different
// volumes that happen to share an index are taken for one, which at worst refuses an output.
Sameness compare_files(HANDLE a, HANDLE b) {
    BY_HANDLE_FILE_INFORMATION information_a{};
    BY_HANDLE_FILE_INFORMATION information_b{};
    if (GetFileInformationByHandle(a, &information_a) == 0 ||
        GetFileInformationByHandle(b, &information_b) == 0) {
        return compare_file_ids(a, b);
    }
    const bool same = information_a.nFileIndexHigh == information_b.nFileIndexHigh &&
                      information_a.nFileIndexLow == information_b.nFileIndexLow;
    return same ? Sameness::same : Sameness::different;
}

// The names that Windows takes for a device in any folder and with any extension: AUX, PRN,
// COM1 to COM9 and LPT1 to LPT9 (the digit also as a superscript ¹, ² or ³), in either case, with
// blanks before the extension ("aux .kvo") or a colon ("COM1:"). NUL, a sink, and CON, the
// console, are left out: a user may mean either.
bool is_reserved_device(const std::string& path) {
    std::string name = path;
    if (!name.empty() && name.back() == ':') name.pop_back();
    const std::size_t folder_end = name.find_last_of("\\/:");
    if (folder_end != std::string::npos) name.erase(0, folder_end + 1);
    name.erase(std::min(name.find('.'), name.size()));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    for (char& c : name) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    if (name == "AUX" || name == "PRN") return true;
    if (name.compare(0, 3, "COM") != 0 && name.compare(0, 3, "LPT") != 0) return false;
    const std::string digit = name.substr(3);
    return (digit.size() == 1 && digit[0] >= '1' && digit[0] <= '9') || digit == "\xC2\xB9" ||
           digit == "\xC2\xB2" || digit == "\xC2\xB3";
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

// Looking at a file must not stand in the way of whoever else has it open, for any access.
constexpr DWORD all_access_shared = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Up to `length` bytes from the start of the file open for reading as `handle`, a handle of
// its own.
bool read_start_of(HANDLE handle, std::size_t length, std::string& bytes) {
    bytes.assign(length, '\0');
    std::size_t got = 0;
    while (got < length) {
        DWORD part = 0;
        const DWORD wanted = static_cast<DWORD>(length - got);
        if (ReadFile(handle, &bytes[got], wanted, &part, nullptr) == 0) return false;
        if (part == 0) break;
        got += part;
    }
    bytes.resize(got);
    return true;
}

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

// The C library's errno for the last Win32 error, so that a failure is told as on Linux.
int errno_of_last_error() {
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_DIRECTORY:
        return EISDIR;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    default:
        return EIO;
    }
}

// The errno of a failed open of `wide` as POSIX says it, so that the message is the one Linux
// gives: a folder is EISDIR and a path through a file ENOTDIR, where Windows answers access
// denied and path not found.
int open_failure_errno(const std::wstring& wide) {
    const DWORD last = GetLastError();
    const int error = errno_of_last_error();
    if (last == ERROR_ACCESS_DENIED) {
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            return EISDIR;
        }
    }
    if (last == ERROR_PATH_NOT_FOUND) {
        // The nearest folder of the path that exists: a file there is no folder.
        for (std::size_t end = wide.find_last_of(L"\\/"); end != std::wstring::npos && end > 0;
             end = wide.find_last_of(L"\\/", end - 1)) {
            const DWORD attributes = GetFileAttributesW(wide.substr(0, end).c_str());
            if (attributes == INVALID_FILE_ATTRIBUTES) continue;
            return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? error : ENOTDIR;
        }
    }
    return error;
}

}  // namespace

// The C runtime marks a standard descriptor without a handle as open, so no file the run opens
// can take its number.
void hold_standard_descriptors() {}

// The identity is left to same_file, which compares the files' handles as Windows and wine let
// it (compare_files).
bool file_status(std::FILE* stream, FileStatus& status) {
    status = FileStatus{};
    const HANDLE handle = handle_of(stream);
    if (handle == INVALID_HANDLE_VALUE) return false;
    status.exists = true;
    status.regular = regular_file_size(stream, status.size);
    return true;
}


// Each output is reached by its path.
int open_output_folder(const std::string&) { return -1; }
void close_output_folder(int) {}

// What the checks need: whether the path reaches a file on disk, and its size. open_host_output
// looks for itself.
bool look_at_output(const OutputPlace& place, OutputLook& look) {
    look = OutputLook{};
    look.reached.regular = regular_file_size(place.path, look.reached.size);
    look.reached.exists = look.reached.regular;
    return true;
}

bool same_file(std::FILE* stream, const FileStatus&, const std::string& path, const FileStatus&) {
    return same_file(stream, path);
}

bool same_file(std::FILE* a, const FileStatus&, std::FILE* b, const FileStatus&) {
    return same_file(a, b);
}

std::FILE* open_input_file(const std::string& path, FileStatus* status) {
    // A folder cannot be opened without FILE_FLAG_BACKUP_SEMANTICS, so it is never taken for an
    // input file.
    const HANDLE handle = CreateFileW(host_path(path).c_str(), GENERIC_READ, shared_access, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = errno_of_last_error();
        return nullptr;
    }
    std::FILE* const stream = stream_of(handle, _O_RDONLY | _O_BINARY, "rb");
    if (stream != nullptr && status != nullptr) file_status(stream, *status);
    return stream;
}

namespace {

// "a\b\c" is "a\" and "c"; "c" is "" and "c"; "C:c" is "C:" and "c".
void split_path(const std::string& path, std::string& folder, std::string& name) {
    const std::size_t slash = path.find_last_of("\\/:");
    folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string in_folder(const HostOutput& output, const std::string& name) {
    return output.folder + name;
}

bool file_identity(HANDLE handle, std::uint64_t& volume, std::uint64_t& index,
                   DWORD* links = nullptr) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileInformationByHandle(handle, &information) == 0) return false;
    volume = information.dwVolumeSerialNumber;
    index = (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) |
            information.nFileIndexLow;
    if (links != nullptr) *links = information.nNumberOfLinks;
    return true;
}

std::atomic<unsigned> temporaries_made{0};

// ".kvo-PID-N.tmp" in the output's folder, made with CREATE_NEW (never a name that exists),
// guarded against Ctrl-C, and shared for deletion so that the guard can remove it while open.
HANDLE create_temporary(HostOutput& output) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        output.temporary = ".kvo-" + std::to_string(GetCurrentProcessId()) + "-" +
                           std::to_string(temporaries_made++) + ".tmp";
        const std::wstring wide = host_path(in_folder(output, output.temporary));
        output.guard = guard_temporary(-1, output.temporary, utf8_from_wide(wide));
        const HANDLE handle = CreateFileW(wide.c_str(), GENERIC_WRITE,
                                          all_access_shared, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) return handle;
        const DWORD failure = GetLastError();
        release_temporary(output.guard);
        output.guard = -1;
        output.temporary.clear();
        SetLastError(failure);
        if (failure != ERROR_FILE_EXISTS) break;
    }
    return INVALID_HANDLE_VALUE;
}

bool open_new_name(const std::string& path, bool binary, HostOutput& output) {
    split_path(path, output.folder, output.name);
    if (output.name.empty()) {
        errno = EISDIR;
        return false;
    }
    const HANDLE handle = create_temporary(output);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = errno_of_last_error();
        return false;
    }
    output.stream = binary ? stream_of(handle, _O_WRONLY | _O_BINARY, "wb")
                           : stream_of(handle, _O_WRONLY | _O_TEXT, "wt");
    if (output.stream != nullptr) return true;
    discard_host_output(output);
    errno = EMFILE;
    return false;
}

// The folder and name of the file open as `handle`: those of `path` where it is no link (a
// reparse point), else the final path the system reached.
bool reached_place(const std::string& path, HANDLE handle, HostOutput& output) {
    const DWORD attributes = GetFileAttributesW(host_path(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        split_path(path, output.folder, output.name);
        return !output.name.empty();
    }
    std::wstring final_path(MAX_PATH, L'\0');
    DWORD length = GetFinalPathNameByHandleW(handle, &final_path[0],
                                             static_cast<DWORD>(final_path.size()), 0);
    if (length >= final_path.size()) {
        final_path.assign(length + 1, L'\0');
        length = GetFinalPathNameByHandleW(handle, &final_path[0],
                                           static_cast<DWORD>(final_path.size()), 0);
    }
    if (length == 0 || length >= final_path.size()) return false;
    final_path.resize(length);
    split_path(utf8_from_wide(final_path), output.folder, output.name);
    return !output.name.empty();
}

// The file open as `handle` replaced whole where it can be: no other hard link, its folder
// lets a file be made. Answers the temporary's handle, or INVALID_HANDLE_VALUE with errno, or
// with errno 0 where the file is to be written in place. Windows keeps no owner or mode here:
// the new file takes the folder's inherited permissions.
HANDLE open_replacement(const std::string& path, HANDLE handle, HostOutput& output) {
    errno = 0;
    DWORD links = 0;
    if (!file_identity(handle, output.volume, output.file_index, &links) || links > 1 ||
        !reached_place(path, handle, output)) {
        return INVALID_HANDLE_VALUE;
    }
    const HANDLE temporary = create_temporary(output);
    if (temporary == INVALID_HANDLE_VALUE) {
        const int error = errno_of_last_error();
        errno = error == EACCES ? 0 : error;
    }
    return temporary;
}

}  // namespace

bool open_host_output(const OutputPlace& place, const OutputLook*, std::FILE* input,
                      const FileStatus*, bool binary, bool whole, HostOutput& output) {
    const std::string& path = place.path;
    output = HostOutput{};
    // A device name would open a serial port or a printer: no file would hold the output.
    if (path.empty() || is_reserved_device(path)) {
        errno = path.empty() ? ENOENT : EACCES;
        return false;
    }
    const std::wstring wide = host_path(path);
    if (whole && GetFileAttributesW(wide.c_str()) == INVALID_FILE_ATTRIBUTES &&
        (GetLastError() == ERROR_FILE_NOT_FOUND)) {
        return open_new_name(path, binary, output);
    }
    const HANDLE handle = CreateFileW(wide.c_str(), GENERIC_WRITE, shared_access, nullptr,
                                      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = open_failure_errno(wide);
        return false;
    }
    const bool created = GetLastError() != ERROR_ALREADY_EXISTS;
    const auto with_stream = [&](HANDLE written) {
        output.stream = binary ? stream_of(written, _O_WRONLY | _O_BINARY, "wb")
                               : stream_of(written, _O_WRONLY | _O_TEXT, "wt");
        if (output.stream == nullptr) errno = EMFILE;
        return output.stream != nullptr;
    };
    // Devices and pipes (NUL, CON, a named pipe) are never the input file and cannot be
    // truncated; only a file on disk is compared and emptied.
    if (GetFileType(handle) != FILE_TYPE_DISK) return with_stream(handle);
    if (input != nullptr && compare_files(handle, handle_of(input)) != Sameness::different) {
        CloseHandle(handle);
        errno = EEXIST;
        return false;
    }
    if (whole) {
        const HANDLE temporary = open_replacement(path, handle, output);
        if (temporary != INVALID_HANDLE_VALUE) {
            CloseHandle(handle);
            output.created = created;
            output.replaces = !created;
            if (with_stream(temporary)) return true;
            discard_host_output(output);
            errno = EMFILE;
            return false;
        }
        if (errno != 0) {
            const int error = errno;
            CloseHandle(handle);
            errno = error;
            return false;
        }
        output = HostOutput{};
    }
    if (SetEndOfFile(handle) == 0) {
        errno = errno_of_last_error();
        CloseHandle(handle);
        return false;
    }
    return with_stream(handle);
}

bool commit_host_output(HostOutput& output) {
    if (output.temporary.empty()) return true;
    const std::wstring temporary = host_path(in_folder(output, output.temporary));
    const std::wstring target = host_path(in_folder(output, output.name));
    DWORD flags = MOVEFILE_WRITE_THROUGH;
    if (output.replaces || output.created) {
        // The name must still hold the file that the open reached.
        const HANDLE named = CreateFileW(target.c_str(), FILE_READ_ATTRIBUTES, all_access_shared,
                                         nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT,
                                         nullptr);
        std::uint64_t volume = 0;
        std::uint64_t index = 0;
        const bool same = named != INVALID_HANDLE_VALUE && file_identity(named, volume, index) &&
                          volume == output.volume && index == output.file_index;
        if (named != INVALID_HANDLE_VALUE) CloseHandle(named);
        if (!same) {
            errno = named == INVALID_HANDLE_VALUE ? ENOENT : EEXIST;
            return false;
        }
        flags |= MOVEFILE_REPLACE_EXISTING;
    }
    if (MoveFileExW(temporary.c_str(), target.c_str(), flags) == 0) {
        errno = errno_of_last_error();
        return false;
    }
    release_temporary(output.guard);
    output.guard = -1;
    output.temporary.clear();
    return true;
}

void discard_host_output(HostOutput& output) {
    const int error = errno;
    if (!output.temporary.empty()) {
        DeleteFileW(host_path(in_folder(output, output.temporary)).c_str());
        release_temporary(output.guard);
        output.guard = -1;
        output.temporary.clear();
    }
    if (output.created) {
        const std::wstring target = host_path(in_folder(output, output.name));
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (GetFileAttributesExW(target.c_str(), GetFileExInfoStandard, &data) != 0 &&
            data.nFileSizeHigh == 0 && data.nFileSizeLow == 0) {
            DeleteFileW(target.c_str());
        }
        output.created = false;
    }
    errno = error;
}

bool names_device(const std::string& path) { return is_reserved_device(path); }

bool is_special_file(const std::string& path) {
    if (path.empty()) return false;
    if (is_reserved_device(path)) return true;
    const HANDLE handle =
        CreateFileW(host_path(path).c_str(), FILE_READ_ATTRIBUTES, all_access_shared, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        // NUL and CON, and a named pipe without a free instance, are no files on disk.
        return _wcsicmp(wide_from_utf8(path).c_str(), L"NUL") == 0 ||
               _wcsicmp(wide_from_utf8(path).c_str(), L"CON") == 0 ||
               GetLastError() == ERROR_PIPE_BUSY;
    }
    const bool special = GetFileType(handle) != FILE_TYPE_DISK;
    CloseHandle(handle);
    return special;
}

bool is_folder(const std::string& path) {
    const DWORD attributes =
        path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(host_path(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool flush_to_disk(std::FILE* stream) {
    if (std::fflush(stream) != 0) return false;
    if (FlushFileBuffers(handle_of(stream)) != 0) return true;
    errno = errno_of_last_error();
    return false;
}

// Windows flushes one file at a time (FlushFileBuffers); a batch does so for each.
int hold_file_system(std::FILE*) { return -1; }

bool flush_file_system(int) {
    errno = ENOSYS;
    return false;
}

void release_file_system(int) {}

bool is_terminal(std::FILE* stream) { return is_console(handle_of(stream)); }

void set_binary(std::FILE* stream) { _setmode(_fileno(stream), _O_BINARY); }

bool same_file(std::FILE* a, std::FILE* b) {
    if (_fileno(a) == _fileno(b)) return false;
    const HANDLE handle_a = handle_of(a);
    const HANDLE handle_b = handle_of(b);
    if (GetFileType(handle_a) != FILE_TYPE_DISK || GetFileType(handle_b) != FILE_TYPE_DISK) {
        return false;
    }
    return compare_files(handle_a, handle_b) == Sameness::same;
}

bool same_descriptor(std::FILE* a, std::FILE* b) {
    return _fileno(a) >= 0 && _fileno(a) == _fileno(b);
}

bool same_file(std::FILE* stream, const std::string& path) {
    const HANDLE stream_handle = handle_of(stream);
    if (path.empty() || is_reserved_device(path) || stream_handle == INVALID_HANDLE_VALUE ||
        GetFileType(stream_handle) != FILE_TYPE_DISK) {
        return false;
    }
    // Only the attributes are asked for: the handle can tell the file's identity, and neither
    // read nor write it. A folder needs FILE_FLAG_BACKUP_SEMANTICS and is not opened.
    const HANDLE handle =
        CreateFileW(host_path(path).c_str(), FILE_READ_ATTRIBUTES, all_access_shared, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool same = GetFileType(handle) == FILE_TYPE_DISK &&
                      compare_files(handle, stream_handle) == Sameness::same;
    CloseHandle(handle);
    return same;
}

bool regular_file_size(std::FILE* stream, std::uint64_t& size) {
    const HANDLE handle = handle_of(stream);
    FILE_STANDARD_INFO standard{};
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK ||
        !query(handle, FileStandardInfo, standard) || standard.Directory) {
        return false;
    }
    size = static_cast<std::uint64_t>(standard.EndOfFile.QuadPart);
    return true;
}

bool regular_file_size(const std::string& path, std::uint64_t& size) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (path.empty() || is_reserved_device(path) ||
        GetFileAttributesExW(host_path(path).c_str(), GetFileExInfoStandard, &data) == 0 ||
        (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
        return false;
    }
    size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return true;
}

namespace {

// A handle for reading the file open as `handle`: reopened, or, where the handle cannot be
// reopened (wine makes a standard handle from a Unix descriptor, >> ev.kvo, and knows no name
// for it), the file opened by its ID with the current folder as the volume's hint. Wine finds a
// file by its ID only beneath that folder, Windows anywhere on the volume; one found must be
// the file open as `handle`.
HANDLE open_for_reading(HANDLE handle) {
    const HANDLE reopened = ReOpenFile(handle, GENERIC_READ, all_access_shared, 0);
    FILE_ID_INFO id{};
    if (reopened != INVALID_HANDLE_VALUE || !query(handle, FileIdInfo, id)) return reopened;
    const HANDLE hint = CreateFileW(L".", FILE_READ_ATTRIBUTES, all_access_shared, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (hint == INVALID_HANDLE_VALUE) return INVALID_HANDLE_VALUE;
    FILE_ID_DESCRIPTOR descriptor{};
    descriptor.dwSize = sizeof descriptor;
    descriptor.Type = ExtendedFileIdType;
    descriptor.ExtendedFileId = id.FileId;
    const HANDLE found =
        OpenFileById(hint, &descriptor, GENERIC_READ, all_access_shared, nullptr, 0);
    CloseHandle(hint);
    if (found == INVALID_HANDLE_VALUE || compare_files(found, handle) == Sameness::same) {
        return found;
    }
    CloseHandle(found);
    return INVALID_HANDLE_VALUE;
}

}  // namespace

// A handle for reading of its own (standard output may be open for writing only), so that the
// stream's position stays where it is.
bool read_file_start(std::FILE* stream, std::size_t length, std::string& bytes) {
    const HANDLE handle = handle_of(stream);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const HANDLE reading = open_for_reading(handle);
    if (reading == INVALID_HANDLE_VALUE) return false;
    const bool read = read_start_of(reading, length, bytes);
    CloseHandle(reading);
    return read;
}

bool read_file_start(const OutputPlace& place, std::size_t length, std::string& bytes) {
    return read_file_start(place.path, length, bytes);
}

bool read_file_start(const std::string& path, std::size_t length, std::string& bytes) {
    if (is_reserved_device(path)) return false;
    const HANDLE reading = CreateFileW(host_path(path).c_str(), GENERIC_READ, all_access_shared,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (reading == INVALID_HANDLE_VALUE) return false;
    const bool read =
        GetFileType(reading) == FILE_TYPE_DISK && read_start_of(reading, length, bytes);
    CloseHandle(reading);
    return read;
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
