/*
 * Carries out DOS file and memory calls on the host's files and the machine's heap. service()
 * counts a call by its AH and hands it to one handler, which takes its arguments from the register
 * block and ends in ok() or fail(), so that carry tells the caller how it went. Opened files live
 * in files_ under their DOS handles, where later calls find them through host_file(). File data
 * crosses between the host and PC memory through transfer_, the one buffer that reads and writes
 * share.
 */
#include "machine/dos.h"

#include <cerrno>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "hostio/openfile.h"
#include "hostio/writeall.h"
#include "machine/heap.h"

namespace machine {

namespace {

// DOS's own handles come first: 0 to 4 are standard input, output and error, the auxiliary
// port and the printer. Of those the machine offers standard output and standard error, on the
// host's descriptors of the same numbers.
constexpr std::uint16_t kStandardOutput = 1;
constexpr std::uint16_t kStandardError = 2;
constexpr std::uint16_t kFirstHandle = 5;
constexpr std::uint16_t kMaxHandles = 20;

enum DosError : std::uint16_t {
    kInvalidFunction = 1,
    kFileNotFound = 2,
    kPathNotFound = 3,
    kTooManyOpenFiles = 4,
    kAccessDenied = 5,
    kInvalidHandle = 6,
    kInsufficientMemory = 8,
    kInvalidBlock = 9,
    kInvalidAccess = 12,
    kSeekError = 25,
    kWriteFault = 29,
    kReadFault = 30,
};

std::uint16_t ok() { return kFlagInterruptEnable; }

// Touches AX alone, so a handler must not change other registers before failing unless the caller
// is meant to see it, as allocate() does with BX.
std::uint16_t fail(Registers& regs, std::uint16_t code)
{
    regs.ax = code;
    return kFlagInterruptEnable | kFlagCarry;
}

// Errors without a closer DOS code, such as EACCES, come out as access denied.
std::uint16_t error_for_errno(int error)
{
    switch (error) {
    case ENOENT: return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return kPathNotFound;
    case EMFILE:
    case ENFILE: return kTooManyOpenFiles;
    default: return kAccessDenied;
    }
}

// The name stands at DS:DX and ends at its zero byte, which must come before the segment ends.
bool read_name(const Memory& memory, Far at, std::string& name)
{
    // The bound keeps `at + i` from wrapping to the segment's start: from offset 0xFFFE at most
    // two bytes are read.
    for (unsigned i = 0; i < 0x10000u - at.off(); ++i) {
        std::uint8_t c = memory.read8(at + i);
        if (c == 0)
            return true;
        name.push_back(static_cast<char>(c));
    }
    return false;
}

// Added in 32 bits so the sum cannot wrap. DX 0xFFF0 with CX 0x10 ends exactly at 0x10000 and
// passes; CX 0x11 is refused.
bool crosses_segment_end(const Registers& regs) { return std::uint32_t{regs.dx} + regs.cx > 0x10000u; }

}  // namespace

Dos::~Dos() = default;

int Dos::calls(std::uint8_t function) const { return calls_[function]; }

void Dos::drop_read_ahead()
{
    for (auto& [handle, file] : files_)
        file.drop_block();
}

// Null for a handle that is not in files_, which includes 1 and 2. The pointer holds until that
// handle is erased, since a map's entries stay in place.
HostFile* Dos::host_file(std::uint16_t handle)
{
    auto it = files_.find(handle);
    return it == files_.end() ? nullptr : &it->second;
}

std::uint16_t Dos::service(Registers& regs)
{
    std::uint8_t function = regs.ah();
    // Counted before the call runs, so the first read is call 1 and a fault number of 0 matches
    // none.
    ++calls_[function];
    switch (function) {
    case 0x3D: return open(regs);
    case 0x3E: return close(regs);
    case 0x3F: return read(regs);
    case 0x40: return write(regs);
    case 0x42: return seek(regs);
    case 0x48: return allocate(regs);
    case 0x49: return release(regs);
    // As on every interrupt, a function the machine does not offer only sets carry: the
    // caller's registers, AX among them, come back as they went in.
    default: return kFlagInterruptEnable | kFlagCarry;
    }
}

std::uint16_t Dos::open(Registers& regs)
{
    int flags = 0;
    // Only the low three bits choose the access; AL 0x42 opens for both, like AL 2.
    switch (regs.al() & 7) {
    case 0: flags = O_RDONLY; break;
    case 1: flags = O_WRONLY; break;
    case 2: flags = O_RDWR; break;
    default: return fail(regs, kInvalidAccess);
    }
    std::string name;
    // An empty name is reported as file not found, one with no zero byte before the segment's end
    // as path not found.
    if (!read_name(memory_, Far(regs.ds, regs.dx), name) || name.empty())
        return fail(regs, name.empty() ? kFileNotFound : kPathNotFound);
    if (files_.size() >= kMaxHandles)
        return fail(regs, kTooManyOpenFiles);
    int fd = hostio::open_without_waiting(name.c_str(), flags);
    if (fd < 0)
        return fail(regs, error_for_errno(errno));
    struct stat info {};
    // The host lets a directory be opened for reading, so it is turned away here. No HostFile
    // holds the descriptor yet, hence the explicit close.
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(fd);
        return fail(regs, kAccessDenied);
    }
    // Takes the lowest free number: with 5, 6 and 7 open and 6 closed, the next file gets 6. The
    // limit above keeps handles at 24 or lower.
    std::uint16_t handle = kFirstHandle;
    while (files_.contains(handle))
        ++handle;
    files_.try_emplace(handle, fd, S_ISREG(info.st_mode));
    regs.ax = handle;
    return ok();
}

std::uint16_t Dos::close(Registers& regs)
{
    if (host_file(regs.bx) == nullptr)
        return fail(regs, kInvalidHandle);
    files_.erase(regs.bx);
    if (faults_.fail_close)
        return fail(regs, kInvalidHandle);
    return ok();
}

std::uint16_t Dos::read(Registers& regs)
{
    HostFile* file = host_file(regs.bx);
    if (file == nullptr)
        return fail(regs, kInvalidHandle);
    if (crosses_segment_end(regs))
        return fail(regs, kAccessDenied);
    int call = calls(0x3F);
    if (call == faults_.fail_read_call)
        return fail(regs, kReadFault);
    std::size_t wanted = regs.cx;
    if (call == faults_.short_read_call)
        wanted /= 2;
    // One buffer for every transfer, so that a frame's read costs no allocation.
    std::ptrdiff_t n = file->read(std::span(transfer_.data(), wanted));
    if (n < 0)
        return fail(regs, kReadFault);
    auto got = static_cast<std::size_t>(n);
    // Copies only the bytes that came, so a short read leaves the rest of the caller's buffer as
    // it was.
    memory_.write(Far(regs.ds, regs.dx), std::span(transfer_.data(), got));
    regs.ax = static_cast<std::uint16_t>(got);
    return ok();
}

std::uint16_t Dos::write(Registers& regs)
{
    // These two are not in files_, so they must be caught before the lookup, which would refuse
    // them.
    if (regs.bx == kStandardOutput || regs.bx == kStandardError)
        return write_standard(regs);
    HostFile* file = host_file(regs.bx);
    if (file == nullptr)
        return fail(regs, kInvalidHandle);
    if (crosses_segment_end(regs))
        return fail(regs, kAccessDenied);
    // transfer_ has 0x10000 bytes, so even the largest CX, 0xFFFF, fits.
    std::span<std::uint8_t> data(transfer_.data(), regs.cx);
    memory_.read(Far(regs.ds, regs.dx), data);
    std::ptrdiff_t put = file->write(data);
    if (put < 0)
        return fail(regs, kWriteFault);
    regs.ax = static_cast<std::uint16_t>(put);
    return ok();
}

std::uint16_t Dos::write_standard(Registers& regs)
{
    if (crosses_segment_end(regs))
        return fail(regs, kAccessDenied);
    std::span<std::uint8_t> data(transfer_.data(), regs.cx);
    memory_.read(Far(regs.ds, regs.dx), data);
    // BX serves directly as the host's descriptor. write_all() either writes everything or fails,
    // so AX can simply be CX.
    if (hostio::write_all(regs.bx, reinterpret_cast<const char*>(data.data()), data.size()) != 0)
        return fail(regs, kWriteFault);
    regs.ax = regs.cx;
    return ok();
}

std::uint16_t Dos::seek(Registers& regs)
{
    HostFile* file = host_file(regs.bx);
    if (file == nullptr)
        return fail(regs, kInvalidHandle);
    if (faults_.fail_seek)
        return fail(regs, kSeekError);
    int whence = 0;
    switch (regs.al()) {
    case 0: whence = SEEK_SET; break;
    case 1: whence = SEEK_CUR; break;
    case 2: whence = SEEK_END; break;
    default: return fail(regs, kInvalidFunction);
    }
    // The two halves form a signed offset: CX 0xFFFF with DX 0xFFFC is -4, four bytes back from
    // the chosen origin.
    auto offset = static_cast<std::int32_t>((std::uint32_t{regs.cx} << 16) | regs.dx);
    off_t position = file->seek(offset, whence);
    if (position < 0 || position > 0x7FFFFFFF)
        return fail(regs, kSeekError);
    // The position goes back in two halves: 0x12345 gives AX 0x2345 and DX 1.
    regs.ax = static_cast<std::uint16_t>(position & 0xFFFF);
    regs.dx = static_cast<std::uint16_t>(position >> 16);
    return ok();
}

std::uint16_t Dos::allocate(Registers& regs)
{
    auto segment = heap_.allocate(regs.bx);
    if (!segment) {
        std::uint32_t largest = heap_.largest_free();
        // Held to 16 bits, since a plain cast would turn 0x10000 free paragraphs into 0.
        regs.bx = static_cast<std::uint16_t>(largest > 0xFFFF ? 0xFFFF : largest);
        return fail(regs, kInsufficientMemory);
    }
    regs.ax = *segment;
    return ok();
}

std::uint16_t Dos::release(Registers& regs)
{
    if (!heap_.release(regs.es))
        return fail(regs, kInvalidBlock);
    return ok();
}

}  // namespace machine
