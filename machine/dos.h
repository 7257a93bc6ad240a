// The DOS services of interrupt 21h that the stand-in PC offers, on the host's files and the
// machine's heap.
//
//   AH=3Dh open      DS:DX zero-terminated name (the host path, unchanged), AL access mode
//                    (0 read, 1 write, 2 both) -> AX handle, counting from 5
//   AH=3Eh close     BX handle
//   AH=3Fh read      BX handle, CX count, DS:DX buffer -> AX bytes read
//   AH=40h write     BX handle, CX count, DS:DX buffer -> AX bytes written; handles 1 and 2,
//                    standard output and standard error, are open from the start and are the
//                    host's own
//   AH=42h seek      BX handle, AL method (0 start, 1 current, 2 end), CX:DX offset -> DX:AX
//   AH=48h allocate  BX paragraphs -> AX segment; on failure BX = largest free block
//   AH=49h release   ES segment
//
// Failure: carry set and a DOS error code in AX; nothing else changes. A function not listed
// sets carry and changes nothing at all.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "machine/cpu.h"
#include "machine/hostfile.h"
#include "machine/memory.h"

namespace machine {

class Heap;

// Faults that tests inject at the services. Call numbers count from 1 per function.
struct DosFaults {
    int fail_read_call = 0;   // that read fails with carry
    int short_read_call = 0;  // that read transfers half of what it could
    bool fail_seek = false;   // every seek fails with carry
    bool fail_close = false;  // every close fails with carry (the handle is still freed)
};

class Dos {
public:
    Dos(Memory& memory, Heap& heap) : memory_(memory), heap_(heap) {}
    ~Dos();
    Dos(const Dos&) = delete;
    Dos& operator=(const Dos&) = delete;

    // Returns the flags word the service leaves.
    std::uint16_t service(Registers& regs);

    // The program waits: files may change meanwhile, so the next read of each asks the host
    // again rather than taking what was read ahead before.
    void drop_read_ahead();

    DosFaults& faults() { return faults_; }
    int calls(std::uint8_t function) const;
    int open_files() const { return static_cast<int>(files_.size()); }

private:
    std::uint16_t open(Registers& regs);
    std::uint16_t close(Registers& regs);
    std::uint16_t read(Registers& regs);
    std::uint16_t write(Registers& regs);
    std::uint16_t write_standard(Registers& regs);
    std::uint16_t seek(Registers& regs);
    std::uint16_t allocate(Registers& regs);
    std::uint16_t release(Registers& regs);
    HostFile* host_file(std::uint16_t handle);

    Memory& memory_;
    Heap& heap_;
    std::map<std::uint16_t, HostFile> files_;  // by DOS handle
    std::array<int, 256> calls_{};             // by function
    DosFaults faults_;
    std::vector<std::uint8_t> transfer_ = std::vector<std::uint8_t>(0x10000);
};

}  // namespace machine
