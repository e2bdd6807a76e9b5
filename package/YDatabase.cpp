/*
 * Turns the stored isolation number into the platform's level; a number outside 1 to 3 gives the
 * default.
 */
#include "package/YDatabase.h"

namespace pkg {

db::TIsolationLevel YDatabase::Isolation() const {
  switch (YIsolationLevel) {
    case 1: return db::TIsolationLevel::ReadCommitted;
    case 2: return db::TIsolationLevel::RepeatableRead;
    case 3: return db::TIsolationLevel::Serializable;
    default: return db::TIsolationLevel::Default;
  }
}

}  // namespace pkg
