// Where a run that names no tagline file finds one when the current
// directory holds none, and where such a run keeps its count: the places an
// installed program and its user's own files have on each system.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/environment.h"

namespace quiplet {

/// Paths are returned in the form FileSystem reads; a place whose path it
/// would misread (or that cannot be named at all) is nothing.
class DefaultPlaces {
 public:
  virtual ~DefaultPlaces() = default;
  /// True when the current directory holds something of this name in any
  /// case, whatever it is and whether or not it can be read: such a file is
  /// the user's, and its failure is reported rather than passed over.
  virtual bool working_directory_holds(const std::string& name) = 0;
  /// True when something has this exact name, even a link that leads
  /// nowhere or a file that cannot be read; false for a path that cannot
  /// be looked at (too long, or in a directory closed to the user).
  virtual bool holds(const std::string& path) = 0;
  /// Where the user's own tagline file would be, whether or not it exists;
  /// nothing when the user's data directory is not known.
  virtual std::optional<std::string> user_tagline_path() = 0;
  /// The sample installed with the program, found from where the program
  /// itself lies, never from the current directory or the command's name.
  virtual std::optional<std::string> installed_tagline_path() = 0;
  /// Where the cache file in the user's cache directory would be, whether
  /// or not it exists; nothing when that directory is not known. Nothing is
  /// made: a run that keeps no count leaves the user's directories alone.
  virtual std::optional<std::string> user_cache_path() = 0;
  /// Makes the user's cache directory when missing, and tells whether a
  /// cache may be kept there: false when it cannot be made (no home, a path
  /// too long, nothing writable), when it is not the user's alone, or when
  /// it is reached through a link another user planted.
  virtual bool prepare_user_cache() = 0;
};

/// The places of the system the program was built for, the user's
/// directories taken from `environment`, which must outlive them.
std::unique_ptr<DefaultPlaces> make_default_places(const Environment& environment);

}  // namespace quiplet
