# cmake -DIN=text -DOUT=text -P crlf.cmake: a copy with CR LF line ends, as Windows
# readers expect in a text file.
file(READ ${IN} text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUT} "${text}")
