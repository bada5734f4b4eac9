list(APPEND QUORIN_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/entry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/family3_commands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/family1_mode22_a.cpp
  ${CMAKE_CURRENT_LIST_DIR}/family1_mode22_b.cpp
  ${CMAKE_CURRENT_LIST_DIR}/family1_mode22_scan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/family2_mode22_a.cpp
  ${CMAKE_CURRENT_LIST_DIR}/family2_mode22_b.cpp
  ${CMAKE_CURRENT_LIST_DIR}/family2_mode22_scan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/family1_packets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/family1_packets_scan.cpp
)
