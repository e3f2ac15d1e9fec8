#pragma once
#include <optional>
#include <string>
#include <vector>

namespace engine {

/// Hands out the small device numbers that joypads carry in input events. The first pad
/// connected is device 0, the next 1, and so on; a pad that comes back gets its old number
/// again when no other pad holds it; two connected pads never share a number. Pure
/// bookkeeping, so it can be checked without hardware.
class PadNumbers {
  public:
    /// A pad connected. `connection` identifies this connection (SDL's instance id);
    /// `identity` is what stays the same across reconnects (GUID and serial). Returns its
    /// device number; connecting the same connection twice returns the number it has.
    int connect(int connection, const std::string& identity);
    /// A pad went away; returns the number it held (none for an unknown connection).
    std::optional<int> disconnect(int connection);
    /// The device number of a live connection.
    std::optional<int> device_of(int connection) const;
    /// The device numbers of the connected pads, ascending.
    std::vector<int> connected() const;

  private:
    struct Live {
        int connection;
        int device;
    };
    struct Seen {
        std::string identity;
        int device;
    };
    bool held(int device) const;
    int lowest_free() const;

    std::vector<Live> live_;
    std::vector<Seen> seen_;
};

}  // namespace engine
