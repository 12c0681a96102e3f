// The flags one run of the "Select Path" dialog is called with.
#pragma once

namespace fileops {

struct TargetState {
  // On while a single-file command asks: the dialog may then offer a copy to a file.
  bool SingleFileTarget = false;
  // On while the directory comparison asks: the path comes back as chosen, untested.
  bool CompareTarget = false;
};

}  // namespace fileops
