list(APPEND QUORIN_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/call_watch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/link.cpp
  ${CMAKE_CURRENT_LIST_DIR}/car_modules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/connection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/requests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reply_match.cpp
  ${CMAKE_CURRENT_LIST_DIR}/result_array.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vehicle_state.cpp
)
