// Tests only: counts the file operations of files.h and makes one of them
// fail, the way databases test their commits, so that every step of a save
// can be shown to fail or to be cut short by a crash.
#pragma once

#include <cstdint>

namespace escadrille::files {

enum class Operation : std::uint8_t {
  kOpen,
  kCreate,
  kRead,
  kWrite,
  kSeek,
  kSize,
  kPermissions,
  kTruncate,
  kFlush,
  kClose,
  kRename,
  kRemove,
  kSyncDirectory,
  kOwner,
  kSetOwner,
  kAny,  // in a Fault: operations of every kind, counted together
};

enum class FaultKind : std::uint8_t {
  kFail,         // the operation does nothing and reports the error
  kFailHalfWay,  // a write puts half its bytes in the file, then reports the error
  kCrash,        // the process is gone: this and every later operation does nothing
                 // (a close still lets the descriptor go, as the system would)
};

struct Fault {
  Operation operation;
  std::uint32_t occurrence;  // from 1: the occurrence-th operation of that kind; 0: none
  int error;
  FaultKind kind;
};

// Arms one fault and counts the operations from 0 again.
void SetFault(Fault fault);
// No fault, no observer, counts at 0.
void ResetFaults();

// Operations since the last SetFault or ResetFaults.
std::uint32_t OperationCount();

// Called before each operation with its kind and its number from 1 (all
// kinds counted together).
using Observer = void (*)(Operation operation, std::uint32_t number);
void SetObserver(Observer observer);

}  // namespace escadrille::files
