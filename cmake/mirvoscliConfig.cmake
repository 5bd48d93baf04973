# The installed mirvoscli package: defines the imported target
# mirvoscli::mirvoscli (the shared library and the folder of ubix.h).
include("${CMAKE_CURRENT_LIST_DIR}/mirvoscliTargets.cmake")
