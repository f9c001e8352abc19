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
  /// Where the user's own tagline file would be, whether or not it exists;
  /// nothing when the user's data directory is not known.
  virtual std::optional<std::string> user_tagline_path() = 0;
  /// The sample installed with the program, found from where the program
  /// itself lies, never from the current directory or the command's name.
  virtual std::optional<std::string> installed_tagline_path() = 0;
  /// The cache file in the user's cache directory, the directory made when
  /// missing; nothing when no cache can be kept there (no home, nothing
  /// writable, a directory that is not the user's alone).
  virtual std::optional<std::string> user_cache_path() = 0;
};

/// The places of the system the program was built for, the user's
/// directories taken from `environment`, which must outlive them.
std::unique_ptr<DefaultPlaces> make_default_places(const Environment& environment);

}  // namespace quiplet
