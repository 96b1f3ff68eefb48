# vexlin -q --input pair.fa --blastout pair.b --rowlen 0 --nofastalign
# version=1.1.579

Query  >q
Target >s

 1 + TTTCCTCATGCAATTCAAAACCATGTCCGTAATGTAGGCGGAATAGTAAACCATTTTACGGAGGATACCA 70
     |||||||||||||||||||||||||||||||||||||||| |||||||||||||||||||||||||||||
 1 + TTTCCTCATGCAATTCAAAACCATGTCCGTAATGTAGGCGAAATAGTAAACCATTTTACGGAGGATACCA 70

Identities 69/70 (98.6%), gaps 0/70 (0.0%), Id 69/70 (98.6%)
