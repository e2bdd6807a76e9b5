#include "platform/forms/Changes.h"

#include <algorithm>
#include <vector>

namespace forms {

namespace {
std::vector<TChangeListener*>& Listeners() {
  static auto* listeners = new std::vector<TChangeListener*>();  // controls outlive statics
  return *listeners;
}
}  // namespace

void AddChangeListener(TChangeListener* listener) {
  auto& list = Listeners();
  if (listener && std::find(list.begin(), list.end(), listener) == list.end())
    list.push_back(listener);
}

void RemoveChangeListener(TChangeListener* listener) {
  auto& list = Listeners();
  list.erase(std::remove(list.begin(), list.end(), listener), list.end());
}

void NotifyChange(rtl::TComponent* sender, TChange what) {
  auto& list = Listeners();
  if (list.empty()) return;
  // A listener may come or go while the others are told: tell the ones that
  // were there and still are.
  const std::vector<TChangeListener*> snapshot = list;
  for (TChangeListener* l : snapshot)
    if (std::find(list.begin(), list.end(), l) != list.end()) l->Changed(sender, what);
}

}  // namespace forms
