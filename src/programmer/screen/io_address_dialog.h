// Options/IO - Adresse: moving the card to another IO base address. Asks whether the
// card's jumpers are set, lets the user enter the new address in the " IO-Adreßraum "
// dialog until one is accepted (error 27 for the PC's own ports, question 21 for a
// port another device is known to use, the not-documented question, question 22 for
// the aligned address), then detects there and writes the settings file.
// Owns nothing between calls; reads and writes IoBase, uses the store's SecondBuffer as
// the dialog's descriptor, as every range dialog does.
#pragma once

#include <cstdint>
#include <functional>

namespace viradav {

class BufferStore;
class Detection;
class MainScreen;
class Messages;
class RangeDialogs;
struct RunValues;

class IoAddressDialog {
 public:
  IoAddressDialog(Detection& detection, Messages& messages, RangeDialogs& ranges,
                  MainScreen& mainScreen, BufferStore& store, RunValues& run)
      : Detection_(detection),
        Messages_(messages),
        Ranges_(ranges),
        MainScreen_(mainScreen),
        Store_(store),
        Run_(run) {}
  IoAddressDialog(const IoAddressDialog&) = delete;
  IoAddressDialog& operator=(const IoAddressDialog&) = delete;

  // Esc in the dialog or no to the first question changes nothing.
  void SetIoAddress();
  // Writes the settings file once SetIoAddress has put a new address in force (Save
  // Options; the application wires it). Unset, the address lasts for the run only.
  std::function<void()> SaveOptionsHook;

 private:
  // The verdict on one aligned address (error 27, question 21, the not-documented
  // question) and question 22: true when the user takes the address.
  bool AcceptIoAddress(uint16_t a);

  Detection& Detection_;
  Messages& Messages_;
  RangeDialogs& Ranges_;
  MainScreen& MainScreen_;
  BufferStore& Store_;
  RunValues& Run_;
};

}  // namespace viradav
