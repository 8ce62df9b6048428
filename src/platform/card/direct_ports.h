// The real interface card: port input and output with the x86 in/out instructions,
// after the kernel has granted the card's eight ports (ioperm; needs root or
// CAP_SYS_RAWIO). Only the eight ports at the card's base are ever touched: an access
// elsewhere (a wrong IoBase in the settings) reads 0xFF and writes nothing, so the
// program cannot reach another device's ports through it.
// Owns the port permission and gives it back when destroyed. x86 Linux only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/interfaces/ports.h"

namespace viradav {

class DirectPorts final : public Ports {
 public:
  // The card's ports at `base` .. `base` + 7; nullptr with the reason in `why` when they
  // lie outside 000-3FF or touch the PC's own ports (PcSystemPorts), when the kernel
  // refuses them, or when the machine is not an x86.
  static std::unique_ptr<DirectPorts> Open(uint16_t base, std::string* why);
  ~DirectPorts() override;
  DirectPorts(const DirectPorts&) = delete;
  DirectPorts& operator=(const DirectPorts&) = delete;

  uint8_t In(uint16_t port) override;
  void Out(uint16_t port, uint8_t value) override;
  uint16_t Base() const { return Base_; }

 private:
  explicit DirectPorts(uint16_t base) : Base_(base) {}
  bool Mine(uint16_t port) const { return port >= Base_ && port < Base_ + 8; }
  uint16_t Base_;
};

}  // namespace viradav
