list(APPEND QUORIN_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/link_methods.cpp
  ${CMAKE_CURRENT_LIST_DIR}/poll.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dtc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dtc_clear.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dtc_exchange.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dtc_freeze.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dtc_lists.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dtc_records.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/supported.cpp
)
