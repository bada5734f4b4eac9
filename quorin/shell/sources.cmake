list(APPEND QUORIN_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/about.cpp
  ${CMAKE_CURRENT_LIST_DIR}/control.cpp
  ${CMAKE_CURRENT_LIST_DIR}/module.cpp
  ${CMAKE_CURRENT_LIST_DIR}/proppage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/registration.cpp
)
