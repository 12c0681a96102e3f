// A file whose code stands in another folder's namespace: the namespace rule must refuse it.
#pragma once

namespace nav {

int PlantedInTheWrongNamespace();

}  // namespace nav
