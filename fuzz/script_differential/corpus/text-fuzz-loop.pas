1begin
  while true do ;
end.
