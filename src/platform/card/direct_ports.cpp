/*
 * Drives eight consecutive I/O ports directly. Open tests the range, then the PC's own ports, then
 * asks the kernel, and creates an object only when all three agree; the destructor returns the
 * permission. In and Out check each port against that block first, because an x86 port instruction
 * without permission ends in a fault.
 */
#include "platform/card/direct_ports.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define VIRADAV_X86_PORTS 1
#endif

namespace viradav {
namespace {

std::string Range(uint16_t base) {
  char text[32];
  std::snprintf(text, sizeof text, "%03X-%03X", base, base + 7);
  return text;
}

}  // namespace

std::unique_ptr<DirectPorts> DirectPorts::Open(uint16_t base, std::string* why) {
#ifdef VIRADAV_X86_PORTS
  // Highest base whose eighth port still fits: 3F8 + 7 = 3FF.
  if (base > 0x3F8) {
    if (why) *why = "the card's ports " + Range(base) + " lie outside the ISA range";
    return nullptr;
  }
  // The kernel would grant them to root, and the card's writes would reach the PC's
  // own devices (at 060 the keyboard controller).
  if (TouchesSystemPorts(base, 8)) {
    if (why) *why = "the card's ports " + Range(base) + " belong to the PC's own devices";
    return nullptr;
  }
  if (ioperm(base, 8, 1) != 0) {
    // Saved at once, since building the message may change errno.
    const int err = errno;
    if (why) {
      *why = "no access to the card's I/O ports " + Range(base) +
             " (ioperm: " + std::strerror(err) + ")";
      if (err == EPERM) *why += "; run viradav as root or give it the CAP_SYS_RAWIO capability";
    }
    return nullptr;
  }
  // The constructor is private, so std::make_unique could not call it.
  return std::unique_ptr<DirectPorts>(new DirectPorts(base));
#else
  (void)base;
  if (why) *why = "direct port access needs an x86 PC; this machine has no I/O ports for the card";
  return nullptr;
#endif
}

DirectPorts::~DirectPorts() {
#ifdef VIRADAV_X86_PORTS
  ioperm(Base_, 8, 0);
#endif
}

uint8_t DirectPorts::In(uint16_t port) {
  if (!Mine(port)) return 0xFF;
#ifdef VIRADAV_X86_PORTS
  return inb(port);
#else
  return 0xFF;
#endif
}

void DirectPorts::Out(uint16_t port, uint8_t value) {
  if (!Mine(port)) return;
#ifdef VIRADAV_X86_PORTS
  // outb takes the value first, the reverse of Out's own order.
  outb(value, port);
#else
  (void)value;
#endif
}

}  // namespace viradav
