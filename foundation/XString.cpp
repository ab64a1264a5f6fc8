// The program-wide UTF-16 string.
